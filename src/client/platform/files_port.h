// The program folder. Names are relative to it; a leading separator is
// ignored and backslashes count as slashes ("\info.qx" == "info.qx").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::client {

class FilesPort {
 public:
  virtual ~FilesPort() = default;
  virtual std::optional<std::string> read(std::string_view name) = 0;
  // Replaces the file. False when it cannot be written (its old content stays).
  virtual bool write(std::string_view name, std::string_view content) = 0;
  virtual bool append(std::string_view name, std::string_view content) = 0;
  virtual bool exists(std::string_view name) = 0;
  virtual bool remove(std::string_view name) = 0;
};

}  // namespace velmora::client
