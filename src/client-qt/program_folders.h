// Where the client finds the files it ships with and where it keeps the
// player's own ("info.qx", "chat.txt", "log.txt").
//
// - VELMORA_PROGRAM_DIR names one folder for both (the sounds in ../common/).
// - An installed client (its executable in PREFIX/bin/ or PREFIX/games/, with
//   PREFIX/share/velmora/ beside it) reads the shipped files from PREFIX/share/velmora/program/ (the
//   sounds from PREFIX/share/velmora/common/) and keeps the player's files in
//   $XDG_DATA_HOME/velmora/ (else ~/.local/share/velmora/).
// - Otherwise (a build tree) the executable's folder is both.
#pragma once

#include <QString>

namespace velmora::client::qt {

struct ProgramFolders {
  QString shipped;  // read only: the sounds are found relative to it
  QString player;   // the player's own files
  bool installed = false;
};

// The folders for an executable in `executableFolder`, with the environment's
// VELMORA_PROGRAM_DIR and XDG data folder (either may be empty).
ProgramFolders ResolveProgramFolders(const QString& executableFolder, const QString& programDirVariable,
                                     const QString& xdgDataHome, const QString& homeFolder);

// Makes an installed client's player folder on its first start (mode 0700)
// and copies the shipped default "chat.txt" (UTF-8) into it then, in GBK like
// every settings file of the client. False when the folder cannot be made.
bool PreparePlayerFolder(const ProgramFolders& folders);

// The folders of this process (resolved once; the player folder prepared).
const ProgramFolders& ThisProgramFolders();

}  // namespace velmora::client::qt
