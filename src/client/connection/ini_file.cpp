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

// Names are compared in UTF-8, where every byte of a multi-byte character is
// 0x80 or more, so folding ASCII letters never touches one.
bool sameName(std::string_view a, std::string_view b) {
  a = trim(a);
  b = trim(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::optional<std::string_view> sectionName(std::string_view line) {
  line = trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return line.substr(1, close - 1);
}

struct Lines {
  std::vector<std::string> lines;

  static Lines load(FilesPort& files, const std::string& name) {
    Lines l;
    auto content = files.read(name);
    if (!content) return l;
    std::string utf8 = wire::gbkToUtf8(*content);
    std::size_t start = 0;
    while (start < utf8.size()) {
      std::size_t end = utf8.find('\n', start);
      if (end == std::string::npos) end = utf8.size();
      std::string line = utf8.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      l.lines.push_back(std::move(line));
      start = end + 1;
    }
    return l;
  }

  void save(FilesPort& files, const std::string& name) const {
    std::string utf8;
    for (const std::string& line : lines) utf8 += line + "\r\n";
    files.write(name, wire::utf8ToGbk(utf8));
  }

  // [begin, end) of the section's lines after its header; nullopt if absent.
  std::optional<std::pair<std::size_t, std::size_t>> section(std::string_view name) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto s = sectionName(lines[i]);
      if (!s || !sameName(*s, name)) continue;
      std::size_t end = i + 1;
      while (end < lines.size() && !sectionName(lines[end])) ++end;
      return std::pair{i + 1, end};
    }
    return std::nullopt;
  }

  std::optional<std::size_t> key(std::pair<std::size_t, std::size_t> range, std::string_view name) const {
    for (std::size_t i = range.first; i < range.second; ++i) {
      std::size_t eq = lines[i].find('=');
      if (eq != std::string::npos && sameName(std::string_view(lines[i]).substr(0, eq), name)) return i;
    }
    return std::nullopt;
  }
};

}  // namespace

std::string classIniFile::JoinPath(std::string_view folder, std::string_view file) {
  while (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
  while (!file.empty() && file.front() == '\\') file.remove_prefix(1);
  return std::string(folder) + "\\" + std::string(file);
}

std::string classIniFile::GetIniKey(std::string_view section, std::string_view key) const {
  Lines l = Lines::load(files_, fileName_);
  auto range = l.section(section);
  if (!range) return {};
  auto at = l.key(*range, key);
  if (!at) return {};
  const std::string& line = l.lines[*at];
  std::string value(trim(std::string_view(line).substr(line.find('=') + 1)));
  value = std::string(wire::utf8Prefix(value, kMaxValueCharacters));
  std::erase(value, '\0');
  return std::string(trim(value));
}

void classIniFile::WriteIniKey(std::string_view section, std::string_view key, std::string_view value) {
  Lines l = Lines::load(files_, fileName_);
  std::string entry = std::string(trim(key)) + "=" + std::string(value);
  auto range = l.section(section);
  if (!range) {
    l.lines.push_back("[" + std::string(trim(section)) + "]");
    l.lines.push_back(std::move(entry));
  } else if (auto at = l.key(*range, key)) {
    l.lines[*at] = std::move(entry);
  } else {
    // After the section's last non-blank line.
    std::size_t insertAt = range->second;
    while (insertAt > range->first && trim(l.lines[insertAt - 1]).empty()) --insertAt;
    l.lines.insert(l.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
  }
  l.save(files_, fileName_);
}

void classIniFile::DelIniKey(std::string_view section, std::string_view key) {
  Lines l = Lines::load(files_, fileName_);
  auto range = l.section(section);
  if (!range) return;
  auto at = l.key(*range, key);
  if (!at) return;
  l.lines.erase(l.lines.begin() + static_cast<std::ptrdiff_t>(*at));
  l.save(files_, fileName_);
}

void classIniFile::DelIniSec(std::string_view section) {
  Lines l = Lines::load(files_, fileName_);
  auto range = l.section(section);
  if (!range) return;
  l.lines.erase(l.lines.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
                l.lines.begin() + static_cast<std::ptrdiff_t>(range->second));
  l.save(files_, fileName_);
}

}  // namespace velmora::client
