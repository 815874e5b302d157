// The command line of velmora-server.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "server/settings.h"

namespace velmora::server {

struct ShowHelp {};
struct OptionError {
  std::string message;
};

using ParsedOptions = std::variant<ServerSettings, ShowHelp, OptionError>;

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string helpText();

}  // namespace velmora::server
