// velmora: the table client. Its arguments, joined by single spaces, are the
// launch command line the lobby built.
#include <QApplication>
#include <string>

#include "front_end.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("velmora");
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  velmora::client::qt::FrontEnd front(std::move(commandLine));
  return front.run();
}
