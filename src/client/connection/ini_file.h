// Private-profile (INI) files in the program folder: sections in square
// brackets, each followed by key=value lines. Section and key names match
// without regard to case; the file is stored in code page 936 so a plain text
// editor shows its Chinese values. Values go in and out as UTF-8. A write or
// delete changes only its own line (or adds its key or section) and leaves
// every other byte of the file as it was, whatever it holds.
// No operation reports an error: an unreadable file reads as empty, an
// unwritable one keeps its old content.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/platform/files_port.h"

namespace velmora::client {

// A new section's bytes as AppendIniSection writes them, built one key at a
// time straight into the file's code page. Names are trimmed and values taken
// verbatim, as by WriteIniKey.
class IniSectionText {
 public:
  explicit IniSectionText(std::string_view section);
  void add(std::string_view key, std::string_view value);
  std::string_view text() const { return text_; }

 private:
  std::string text_;
};

class classIniFile {
 public:
  explicit classIniFile(FilesPort& files) : files_(files) {}

  void WriteIniKey(std::string_view section, std::string_view key, std::string_view value);
  // The value without surrounding spaces and without zero characters, at most
  // 1023 characters; empty when the file, the section or the key is missing.
  std::string GetIniKey(std::string_view section, std::string_view key) const;
  // The value exactly as written, its spaces kept (lines of text that begin
  // with spaces, such as the score sheet's); at most 1023 characters.
  std::string GetIniKeyVerbatim(std::string_view section, std::string_view key) const;
  void setINIFileName(std::string_view path) { fileName_ = path; }
  const std::string& INIFileName() const { return fileName_; }
  // Adds a section the file does not hold yet, with its keys, in one append
  // at the end of the file (after a blank line): the rest of the file is
  // neither read nor written again.
  void AppendIniSection(const IniSectionText& section);
  void DelIniKey(std::string_view section, std::string_view key);
  void DelIniSec(std::string_view section);

  // Folder and file joined by exactly one backslash, whatever backslashes
  // the folder ends with or the file starts with.
  static std::string JoinPath(std::string_view folder, std::string_view file);
  void setFileIn(std::string_view folder, std::string_view file) { fileName_ = JoinPath(folder, file); }

 private:
  FilesPort& files_;
  std::string fileName_;
};

}  // namespace velmora::client
