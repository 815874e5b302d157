// velmora-config-template [NAME=VALUE]...: writes the server's configuration
// file to standard output: every option with its help and its default,
// commented out, except the ones given here, which are set. The packages
// ship its output as /etc/velmora/server.conf, so the file always lists
// exactly the options this server has.
#include <iostream>
#include <map>

#include "server/options.h"

int main(int argc, char** argv) {
  using namespace velmora::server;
  std::map<std::string, std::string> chosen;
  std::string lines;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "usage: velmora-config-template [NAME=VALUE]...\n";
      return 2;
    }
    chosen[arg.substr(0, eq)] = arg.substr(eq + 1);
    lines += arg.substr(0, eq) + " = " + arg.substr(eq + 1) + "\n";
  }
  // The values chosen must be ones the server takes.
  ServerSettings check;
  if (auto error = applyConfigText(lines, "velmora-config-template", check)) {
    std::cerr << error->message << "\n";
    return 2;
  }
  std::cout << "# velmora-server's configuration: one `name = value` line per option (the\n"
               "# long option names without \"--\"); `#` starts a comment. An option given on\n"
               "# the command line wins over this file. After a change:\n"
               "#   velmora-server --config /etc/velmora/server.conf --check-config\n"
               "#   systemctl restart velmora-server\n"
            << configTemplate(chosen);
  return 0;
}
