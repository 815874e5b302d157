/*
 * Decides where the shipped files are read and where the player's files are kept, and on an
 * installed client's first start makes the player folder and seeds its chat phrases.
 * ResolveProgramFolders takes the environment as arguments and touches nothing but the disk
 * checks. ThisProgramFolders feeds it the real values once and prepares the result.
 */
#include "program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "wire/gbk.h"

namespace velmora::client::qt {

ProgramFolders ResolveProgramFolders(const QString& executableFolder, const QString& programDirVariable,
                                     const QString& xdgDataHome, const QString& homeFolder) {
  if (!programDirVariable.isEmpty()) {
    const QString folder = QDir(programDirVariable).absolutePath();
    // The variable wins outright: both folders are the same, and installed is false, so
    // PreparePlayerFolder creates and copies nothing.
    return {folder, folder, false};
  }
  const QDir bin(executableFolder);
  const QString share = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/velmora")));
  // E.g. /usr/bin holding the executable, with /usr/share/velmora/program present, resolves as
  // installed; an executable in a build folder not named bin or games stays a build tree.
  const bool binFolder = bin.dirName() == QLatin1String("bin") || bin.dirName() == QLatin1String("games");
  if (!binFolder || !QFileInfo(share + QStringLiteral("/program")).isDir())
    return {executableFolder, executableFolder, false};
  // XDG: a relative $XDG_DATA_HOME is invalid and ignored.
  const QString dataHome = QDir::isAbsolutePath(xdgDataHome)
                               ? xdgDataHome
                               : QDir(homeFolder).filePath(QStringLiteral(".local/share"));
  return {share + QStringLiteral("/program"), QDir::cleanPath(dataHome + QStringLiteral("/velmora")), true};
}

bool PreparePlayerFolder(const ProgramFolders& folders) {
  // When the client is not installed, or the folder already exists, nothing is made and the result
  // only says whether the folder is there; so chat.txt is copied only into a folder made just now.
  if (!folders.installed || QFileInfo(folders.player).isDir()) return QFileInfo(folders.player).isDir();
  if (!QDir().mkpath(folders.player)) return false;
  QFile::setPermissions(folders.player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The shipped phrases are UTF-8; the client's settings files are GBK.
  QFile shippedChat(folders.shipped + QStringLiteral("/chat.txt"));
  if (shippedChat.open(QIODevice::ReadOnly)) {
    const QByteArray utf8 = shippedChat.readAll();
    const std::string gbk = wire::utf8ToGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    QFile ownChat(folders.player + QStringLiteral("/chat.txt"));
    // NewOnly never overwrites a chat.txt that is already there.
    if (ownChat.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      ownChat.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      ownChat.write(gbk.data(), static_cast<qint64>(gbk.size()));
    }
  }
  return true;
}

const ProgramFolders& ThisProgramFolders() {
  static const ProgramFolders folders = [] {
    ProgramFolders f = ResolveProgramFolders(QCoreApplication::applicationDirPath(),
                                             qEnvironmentVariable("VELMORA_PROGRAM_DIR"),
                                             qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    if (!PreparePlayerFolder(f))
      std::fprintf(stderr, "velmora: cannot make the folder %s\n", qPrintable(f.player));
    return f;
  }();
  return folders;
}

}  // namespace velmora::client::qt
