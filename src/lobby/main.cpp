// orsetta: the lobby program. Seats the player through the server's lobby API,
// starts the table client with its launch line and serves the lobby link.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "lobby/launch_line.h"
#include "lobby/link_server.h"
#include "lobby/lobby_window.h"
#include "lobby/quit_on_signal.h"
#include "lobby/saved_passwords.h"
#include "lobby/table_launcher.h"

namespace {

constexpr const char* kDefaultApi = "127.0.0.1:8001";

QString FromOptionOrEnv(const QCommandLineParser& parser, const QString& option, const char* env,
                        const QString& fallback) {
  if (parser.isSet(option)) return parser.value(option);
  const QString value = qEnvironmentVariable(env);
  return value.isEmpty() ? fallback : value;
}

QString DefaultAccount() {
  const QString user = qEnvironmentVariable("USER");
  return velmora::lobby::IsValidAccountName(user.toStdString()) ? user : QStringLiteral("player");
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("orsetta"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "The Velmora lobby: asks the server for a seat and starts velmora at the table."));
  parser.addHelpOption();
  parser.addOptions({
      {QStringLiteral("api"),
       QStringLiteral("The server's lobby API (env ORSETTA_API; default %1).").arg(kDefaultApi),
       QStringLiteral("host:port")},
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
  });
  parser.process(app);

  const QString socketPath = QString::fromStdString(velmora::lobby::LobbySocketPath(
      std::getenv("VELMORA_LOBBY_SOCKET"), std::getenv("XDG_RUNTIME_DIR"), ::getuid()));
  velmora::lobby::LinkServer link;
  QString error;
  if (!link.Listen(socketPath, &error)) {
    std::fprintf(stderr, "orsetta: %s\n", error.toUtf8().constData());
    return 1;
  }

  const QString velmoraProgram =
      FromOptionOrEnv(parser, QStringLiteral("velmora"), "ORSETTA_VELMORA",
                      QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora")));
  velmora::lobby::TableLauncher launcher(velmoraProgram, socketPath);
  velmora::lobby::LobbyWindow window(link, launcher);
  window.SetApiAddress(FromOptionOrEnv(parser, QStringLiteral("api"), "ORSETTA_API",
                                       QString::fromLatin1(kDefaultApi)));
  const QString account =
      FromOptionOrEnv(parser, QStringLiteral("account"), "ORSETTA_ACCOUNT", DefaultAccount());
  window.SetAccount(account);
  velmora::lobby::SavedPasswords saved(
      velmora::lobby::DefaultSavedPasswordsPath(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
  window.SetSavedPasswords(&saved);
  const QString apiAddress =
      FromOptionOrEnv(parser, QStringLiteral("api"), "ORSETTA_API", QString::fromLatin1(kDefaultApi));
  window.SetRememberPassword(saved.Find(apiAddress.toStdString(), account.toStdString()).has_value());
  const QString passwordFile = FromOptionOrEnv(parser, QStringLiteral("password-file"), "ORSETTA_PASSWORD_FILE", {});
  if (!passwordFile.isEmpty()) {
    const auto password = velmora::lobby::ReadPasswordFile(passwordFile.toStdString());
    if (!password) {
      std::fprintf(stderr, "orsetta: no password in %s\n", passwordFile.toUtf8().constData());
      return 2;
    }
    window.SetPassword(QString::fromStdString(*password));
  }
  window.show();

  velmora::lobby::QuitOnTerminationSignals(&app);
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &launcher,
                   [&launcher] { launcher.Stop(); });

  if (parser.isSet(QStringLiteral("auto-start")) ||
      qEnvironmentVariable("ORSETTA_AUTO_START") == QStringLiteral("1")) {
    QTimer::singleShot(0, &window, [&window] { window.Start(); });
  }
  return app.exec();
}
