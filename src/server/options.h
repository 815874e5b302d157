// The command line of velmora-server.
#pragma once

#include <map>
#include <optional>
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

// The command line; `--config FILE` reads that file first (one
// `name = value` line per option, the long names without "--", `#` starts a
// comment), so that whatever the command line says wins over it.
ParsedOptions parseOptions(const std::vector<std::string>& args);
// The lines of a configuration file applied to `settings`; `fileName` only
// names the file in the error ("FILE:LINE: why").
std::optional<OptionError> applyConfigText(const std::string& text, const std::string& fileName,
                                           ServerSettings& settings);
std::string helpText();
// 1..32 letters, digits, '.', '_' or '-': what --server-name takes.
bool isValidServerName(const std::string& name);
// Every option as the shipped configuration file lists it: its help as a
// comment, then the option commented out with its default; the options named
// in `chosen` (by their names in the file, without "--") are set to the value
// given instead.
std::string configTemplate(const std::map<std::string, std::string>& chosen = {});

}  // namespace velmora::server
