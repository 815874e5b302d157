#include "client/connection/ini_file.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "wire/gbk.h"

namespace velmora::client {
namespace {

constexpr std::size_t kMaxValueCharacters = 1023;

std::string_view trim(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// The file is worked on as its raw code page 936 bytes, so bytes that are not
// valid GBK survive every write untouched. In GBK the second byte of a
// two-byte character may be an ASCII letter or a bracket, so names are walked
// character by character: two-byte characters compare exactly, single bytes
// compare with ASCII letters folded.
std::size_t gbkCharacterLength(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  if (lead < 0x81 || lead == 0xFF || at + 1 >= s.size()) return 1;
  const auto trail = static_cast<unsigned char>(s[at + 1]);
  return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

char foldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = gbkCharacterLength(a, i);
    if (length == 2) {
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
    } else if (foldAscii(a[i]) != foldAscii(b[i])) {
      return false;
    }
    i += length;
  }
  return true;
}

// Position of the first single-byte `c` in `s`, never the second byte of a
// two-byte character.
std::size_t findAscii(std::string_view s, char c) {
  for (std::size_t i = 0; i < s.size(); i += gbkCharacterLength(s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

std::optional<std::string_view> sectionName(std::string_view line) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  std::size_t close = findAscii(line, ']');
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(1, close - 1);
}

// A line break inside a name or value would split the entry and could forge
// other keys of the file, so it is stored as a space.
void appendFileText(std::string& out, std::string_view utf8) {
  const std::size_t from = out.size();
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    out += utf8;  // ASCII is the same in both
  else
    out += wire::utf8ToGbk(utf8);
  std::replace_if(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                  [](char c) { return c == '\r' || c == '\n'; }, ' ');
}

std::string toFileText(std::string_view utf8) {
  std::string gbk;
  appendFileText(gbk, utf8);
  return gbk;
}

// A name: its text in the file's code page, trimmed.
void appendFileName(std::string& out, std::string_view utf8) {
  const std::size_t from = out.size();
  appendFileText(out, utf8);
  const std::string_view name = trim(std::string_view(out).substr(from));
  const std::size_t begin = static_cast<std::size_t>(name.data() - out.data());
  out.resize(begin + name.size());
  out.erase(from, begin - from);
}

// One line of the file as offsets into its bytes: the text without its line
// break, and `end` just after the break (the end of the file for a last line
// without one).
struct Line {
  std::size_t begin;
  std::size_t textLength;
  std::size_t end;
};

// The file's bytes and its lines over them; edits splice bytes and leave the
// rest of the file as it was.
class RawIniFile {
 public:
  static RawIniFile load(FilesPort& files, const std::string& name) {
    RawIniFile f;
    if (auto content = files.read(name)) f.bytes_ = std::move(*content);
    f.splitLines();
    return f;
  }

  bool save(FilesPort& files, const std::string& name) const { return files.write(name, bytes_); }

  // Index of the section's header line and one past its last line.
  std::optional<std::pair<std::size_t, std::size_t>> section(std::string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      auto s = sectionName(text(i));
      if (!s || !sameName(*s, name)) continue;
      std::size_t end = i + 1;
      while (end < lines_.size() && !sectionName(text(end))) ++end;
      return std::pair{i, end};
    }
    return std::nullopt;
  }

  std::optional<std::size_t> key(std::pair<std::size_t, std::size_t> section, std::string_view name) const {
    for (std::size_t i = section.first + 1; i < section.second; ++i) {
      const std::string_view line = text(i);
      const std::size_t eq = findAscii(line, '=');
      if (eq != std::string_view::npos && sameName(line.substr(0, eq), name)) return i;
    }
    return std::nullopt;
  }

  std::string_view text(std::size_t i) const {
    return std::string_view(bytes_).substr(lines_[i].begin, lines_[i].textLength);
  }

  void replaceText(std::size_t i, std::string_view text) { splice(lines_[i].begin, lines_[i].textLength, text); }

  // Puts `text` on a line of its own after line `i` (after the last line when
  // `i` is the line count).
  void insertLineAfter(std::size_t i, std::string_view text) {
    const std::size_t at = i < lines_.size() ? lines_[i].end : bytes_.size();
    // Only the last line can lack a line break; it gets one before the new line.
    const bool brokenBefore = at == 0 || bytes_[at - 1] == '\n';
    splice(at, 0, (brokenBefore ? "" : "\r\n") + std::string(text) + "\r\n");
  }

  void eraseLines(std::size_t first, std::size_t last) {
    const std::size_t begin = lines_[first].begin;
    splice(begin, lines_[last - 1].end - begin, {});
  }

  std::size_t lineCount() const { return lines_.size(); }

 private:
  void splitLines() {
    lines_.clear();
    for (std::size_t start = 0; start < bytes_.size();) {
      const std::size_t newline = std::min(bytes_.find('\n', start), bytes_.size());
      std::size_t textEnd = newline;
      if (textEnd > start && bytes_[textEnd - 1] == '\r') --textEnd;
      const std::size_t end = std::min(newline + 1, bytes_.size());
      lines_.push_back(Line{start, textEnd - start, end});
      start = end;
    }
  }

  void splice(std::size_t at, std::size_t length, std::string_view with) {
    bytes_.replace(at, length, with);
    splitLines();
  }

  std::string bytes_;
  std::vector<Line> lines_;
};

}  // namespace

std::string classIniFile::JoinPath(std::string_view folder, std::string_view file) {
  while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  while (!file.empty() && file.front() == '\\') file.remove_prefix(1);
  return std::string(folder) + "\\" + std::string(file);
}

std::string classIniFile::GetIniKey(std::string_view section, std::string_view key) const {
  const RawIniFile f = RawIniFile::load(files_, fileName_);
  auto range = f.section(toFileText(section));
  if (!range) return {};
  auto at = f.key(*range, toFileText(key));
  if (!at) return {};
  const std::string_view line = f.text(*at);
  std::string value = wire::gbkToUtf8(trim(line.substr(findAscii(line, '=') + 1)));
  value = std::string(wire::utf8Prefix(value, kMaxValueCharacters));
  std::erase(value, '\0');
  return std::string(trim(value));
}

std::string classIniFile::GetIniKeyVerbatim(std::string_view section, std::string_view key) const {
  const RawIniFile f = RawIniFile::load(files_, fileName_);
  auto range = f.section(toFileText(section));
  if (!range) return {};
  auto at = f.key(*range, toFileText(key));
  if (!at) return {};
  std::string_view line = f.text(*at);
  line = line.substr(findAscii(line, '=') + 1);
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string value(wire::utf8Prefix(wire::gbkToUtf8(line), kMaxValueCharacters));
  std::erase(value, '\0');
  return value;
}

void classIniFile::WriteIniKey(std::string_view section, std::string_view key, std::string_view value) {
  RawIniFile f = RawIniFile::load(files_, fileName_);
  const std::string sectionText = toFileText(section);
  const std::string keyText = toFileText(key);
  const std::string entry = std::string(trim(keyText)) + "=" + toFileText(value);
  auto range = f.section(sectionText);
  if (!range) {
    f.insertLineAfter(f.lineCount(), "[" + std::string(trim(sectionText)) + "]");
    f.insertLineAfter(f.lineCount(), entry);
  } else if (auto at = f.key(*range, keyText)) {
    f.replaceText(*at, entry);
  } else {
    // After the section's last non-blank line.
    std::size_t last = range->second - 1;
    while (last > range->first && trim(f.text(last)).empty()) --last;
    f.insertLineAfter(last, entry);
  }
  f.save(files_, fileName_);
}

IniSectionText::IniSectionText(std::string_view section) {
  // A blank line first: the file's last line may lack its line break.
  text_ = "\r\n[";
  appendFileName(text_, section);
  text_ += "]\r\n";
}

void IniSectionText::add(std::string_view key, std::string_view value) {
  appendFileName(text_, key);
  text_ += '=';
  appendFileText(text_, value);
  text_ += "\r\n";
}

void classIniFile::AppendIniSection(const IniSectionText& section) { files_.append(fileName_, section.text()); }

void classIniFile::DelIniKey(std::string_view section, std::string_view key) {
  RawIniFile f = RawIniFile::load(files_, fileName_);
  auto range = f.section(toFileText(section));
  if (!range) return;
  auto at = f.key(*range, toFileText(key));
  if (!at) return;
  f.eraseLines(*at, *at + 1);
  f.save(files_, fileName_);
}

void classIniFile::DelIniSec(std::string_view section) {
  RawIniFile f = RawIniFile::load(files_, fileName_);
  auto range = f.section(toFileText(section));
  if (!range) return;
  f.eraseLines(range->first, range->second);
  f.save(files_, fileName_);
}

}  // namespace velmora::client
