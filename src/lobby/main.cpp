// orsetta: the lobby program. Seats the player through the server's lobby API,
// starts the table client with its launch line and serves the lobby link.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "lobby/api_address.h"
#include "lobby/launch_line.h"
#include "lobby/link_server.h"
#include "lobby/lobby_window.h"
#include "lobby/quit_on_signal.h"
#include "lobby/refusals.h"
#include "lobby/saved_passwords.h"
#include "lobby/table_launcher.h"

namespace {

// A set option wins even when its value is empty, so --api= hides ORSETTA_API; an unset or empty
// environment variable gives the fallback.
QString FromOptionOrEnv(const QCommandLineParser& parser, const QString& option, const char* env,
                        const QString& fallback) {
  if (parser.isSet(option)) return parser.value(option);
  const QString value = qEnvironmentVariable(env);
  return value.isEmpty() ? fallback : value;
}

// $USER is used only when IsValidAccountName accepts it; otherwise the account is "player".
QString DefaultAccount() {
  const QString user = qEnvironmentVariable("USER");
  return velmora::lobby::IsValidAccountName(user.toStdString()) ? user : QStringLiteral("player");
}

// The last server and account: $XDG_CONFIG_HOME/velmora/orsetta.conf, else
// ~/.config/velmora/orsetta.conf.
QString PreferencesFile() {
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!config.isEmpty()) return config + QStringLiteral("/velmora/orsetta.conf");
  const QString home = qEnvironmentVariable("HOME");
  // An empty result means no preferences file; main then reads from /dev/null, so nothing is
  // remembered.
  return home.isEmpty() ? QString() : home + QStringLiteral("/.config/velmora/orsetta.conf");
}

// Chinese or English, as the system's locale says; English is the source.
void InstallTranslations(QApplication& app) {
  // Both translators are children of app, so they live as long as it; a failed load installs
  // nothing and leaves the English source text. The second one, loaded from Qt's own translations
  // folder, covers Qt's standard dialog and button text.
  auto* ours = new QTranslator(&app);
  if (ours->load(QLocale(), QStringLiteral("orsetta"), QStringLiteral("_"), QStringLiteral(":/i18n")))
    app.installTranslator(ours);
  auto* qt = new QTranslator(&app);
  if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(qt);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The application object comes first, because the parser, the translations and every widget
  // below need it.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orsetta"));
  InstallTranslations(app);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The Velmora lobby: asks the server for a seat and starts velmora at the table."));
  parser.addHelpOption();
  parser.addOptions({
      {QStringLiteral("api"),
       QStringLiteral("The server's lobby API: https://HOST:PORT, or http://HOST:PORT on this computer (env "
                      "ORSETTA_API; default: the server signed in to last, else asked for)."),
       QStringLiteral("url")},
      {QStringLiteral("ca-file"),
       QStringLiteral("Trust the certificate authorities in this PEM file for https, in place of the "
                      "system's (env ORSETTA_CA_FILE)."),
       QStringLiteral("path")},
      {QStringLiteral("account"),
       QStringLiteral("Account name (env ORSETTA_ACCOUNT; default $USER)."), QStringLiteral("name")},
      {QStringLiteral("password-file"),
       QStringLiteral("Read the account's password from the first line of this file (env "
                      "ORSETTA_PASSWORD_FILE); otherwise type it, or let orsetta remember it."),
       QStringLiteral("path")},
      {QStringLiteral("auto-start"),
       QStringLiteral("Press start at launch (also env ORSETTA_AUTO_START=1).")},
      {QStringLiteral("velmora"),
       QStringLiteral("The table client to start (env ORSETTA_VELMORA; default velmora beside "
                      "orsetta)."),
       QStringLiteral("path")},
      {QStringLiteral("debug"),
       QStringLiteral("Show the developer view: the lobby link, the table's numbered messages and buttons "
                      "that post ours.")},
  });
  // QCommandLineParser::process prints help, or an error for an unknown option, and exits the
  // program itself.
  parser.process(app);

  // An address we would not send a password to stops us before anything starts.
  const QString apiOption = FromOptionOrEnv(parser, QStringLiteral("api"), "ORSETTA_API", {});
  // Only an address given by option or environment is checked here; a remembered server is passed
  // on unchecked. Exit code 2 marks bad input, and 1 marks a failure to listen.
  if (!apiOption.isEmpty()) {
    const auto parsed = velmora::lobby::ParseApiAddress(apiOption.trimmed().toStdString());
    if (!parsed.address) {
      std::fprintf(stderr, "orsetta: %s: %s\n", apiOption.toUtf8().constData(),
                   velmora::lobby::Refusals::DescribeAddress(parsed.problem).toUtf8().constData());
      return 2;
    }
  }

  // Each getenv returns null when its variable is unset, and LobbySocketPath gets the raw
  // pointers. The link listens before the launcher is built, and the launcher is given the same
  // path.
  const QString socketPath = QString::fromStdString(velmora::lobby::LobbySocketPath(
      std::getenv("VELMORA_LOBBY_SOCKET"), std::getenv("XDG_RUNTIME_DIR"), ::getuid()));
  velmora::lobby::LinkServer link;
  QString error;
  if (!link.Listen(socketPath, &error)) {
    std::fprintf(stderr, "orsetta: %s\n", error.toUtf8().constData());
    return 1;
  }

  // Without the option or the environment variable, the table client is the file named velmora in
  // the directory holding this executable.
  const QString velmoraProgram =
      FromOptionOrEnv(parser, QStringLiteral("velmora"), "ORSETTA_VELMORA",
                      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora")));
  velmora::lobby::TableLauncher launcher(velmoraProgram, socketPath);
  // link and launcher are declared before the window, so as locals they are destroyed after it
  // when main returns.
  velmora::lobby::LobbyWindow window(link, launcher);
  window.SetDeveloperView(parser.isSet(QStringLiteral("debug")));
  const QString caFile = FromOptionOrEnv(parser, QStringLiteral("ca-file"), "ORSETTA_CA_FILE", {});
  // A CA file that the window cannot use stops the program with exit code 2, before any window is
  // shown.
  if (!caFile.isEmpty() && !window.SetCaFile(caFile, &error)) {
    std::fprintf(stderr, "orsetta: %s\n", error.toUtf8().constData());
    return 2;
  }
  const QString preferences = PreferencesFile();
  window.SetPreferencesFile(preferences);
  QSettings remembered(preferences.isEmpty() ? QStringLiteral("/dev/null") : preferences, QSettings::IniFormat);
  // An explicit address replaces the remembered "server" key; with neither, the window gets an
  // empty address.
  const QString apiAddress =
      apiOption.isEmpty() ? remembered.value(QStringLiteral("server")).toString() : apiOption.trimmed();
  window.SetApiAddress(apiAddress);
  // The account comes from the option, then ORSETTA_ACCOUNT, then the remembered "account" key,
  // then DefaultAccount.
  QString account = FromOptionOrEnv(parser, QStringLiteral("account"), "ORSETTA_ACCOUNT", {});
  if (account.isEmpty()) account = remembered.value(QStringLiteral("account")).toString();
  if (account.isEmpty()) account = DefaultAccount();
  window.SetAccount(account);
  velmora::lobby::SavedPasswords saved(
      velmora::lobby::DefaultSavedPasswordsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
  {
    // Remembered passwords from the time orsetta kept its own folder.
    const std::string old = velmora::lobby::OldSavedPasswordsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    // Nothing stays silent; Failed and any other outcome are reported on stderr, and startup goes
    // on in every case.
    switch (velmora::lobby::MoveSavedPasswords(old, saved.path())) {
      case velmora::lobby::PasswordsMove::Nothing:
        break;
      case velmora::lobby::PasswordsMove::Failed:
        std::fprintf(stderr, "orsetta: could not move the remembered passwords from %s to %s\n", old.c_str(),
                     saved.path().c_str());
        break;
      default:
        std::fprintf(stderr, "orsetta: moved the remembered passwords from %s to %s\n", old.c_str(),
                     saved.path().c_str());
    }
  }
  window.SetSavedPasswords(&saved);
  // The remember box starts ticked only when a password is stored for this exact address and
  // account pair.
  window.SetRememberPassword(saved.Find(apiAddress.toStdString(), account.toStdString()).has_value());
  const QString passwordFile = FromOptionOrEnv(parser, QStringLiteral("password-file"), "ORSETTA_PASSWORD_FILE", {});
  // A password file that yields nothing ends the program with code 2, before the window is shown.
  if (!passwordFile.isEmpty()) {
    const auto password = velmora::lobby::ReadPasswordFile(passwordFile.toStdString());
    if (!password) {
      std::fprintf(stderr, "orsetta: no password in %s\n", passwordFile.toUtf8().constData());
      return 2;
    }
    window.SetPassword(QString::fromStdString(*password));
  }
  window.show();

  // Termination signals quit the event loop, and aboutToQuit then stops the table client, so
  // Ctrl-C or SIGTERM does not leave it running.
  velmora::lobby::QuitOnTerminationSignals(&app);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &launcher,
                   [&launcher] { launcher.Stop(); });

  if (parser.isSet(QStringLiteral("auto-start")) ||
      qEnvironmentVariable("ORSETTA_AUTO_START") == QStringLiteral("1")) {
    // A zero-delay timer runs AutoStart only once app.exec has started the event loop and the
    // window is up.
    QTimer::singleShot(0, &window, [&window] { window.AutoStart(); });
  }
  return app.exec();
}
