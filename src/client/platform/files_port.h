// The program folder. Names are relative to it; backslashes count as slashes
// and a leading backslash is ignored ("\info.qx" == "info.qx"). A name that
// starts with '/' is an absolute path and names that file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::client {

class FilesPort {
 public:
  virtual ~FilesPort() = default;
  virtual std::optional<std::string> read(std::string_view name) = 0;
  // Replaces the file whole: a write that fails or is cut short leaves the old
  // content. False when it cannot be written.
  virtual bool write(std::string_view name, std::string_view content) = 0;
  virtual bool append(std::string_view name, std::string_view content) = 0;
  virtual bool exists(std::string_view name) = 0;
  virtual bool remove(std::string_view name) = 0;
};

}  // namespace velmora::client
