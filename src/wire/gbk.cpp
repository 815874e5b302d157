#include "wire/gbk.h"

#include <iconv.h>

#include <cerrno>

namespace velmora::wire {
namespace {

std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as possible; on an invalid or incomplete sequence it
  // emits `replacement`, skips one input character and goes on.
  template <typename SkipLength>
  std::string run(std::string_view in, std::string_view replacement, SkipLength skipLength) {
    std::string out;
    if (!valid()) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh start whatever the last text left
    out.reserve(in.size() * 2 + 4);
    char buffer[256];
    auto* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace the offending character and go on.
      out.append(replacement);
      std::size_t skip = skipLength(static_cast<unsigned char>(*src));
      std::size_t n = skip < left ? skip : left;
      src += n;
      left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// Bytes below 0x80 are the same ASCII characters in both encodings.
bool isAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Opening a converter looks the encodings up in the system's tables and costs
// far more than converting a line, so each thread keeps one of each.
std::string gbkToUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);
  thread_local Converter c("UTF-8", "CP936");
  return c.run(gbk, "\xEF\xBF\xBD", [](unsigned char) { return std::size_t{1}; });
}

std::string utf8ToGbk(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  thread_local Converter c("CP936", "UTF-8");
  return c.run(utf8, "?", utf8SequenceLength);
}

std::size_t utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); i += utf8SequenceLength(static_cast<unsigned char>(utf8[i]))) ++count;
  return count;
}

std::string_view utf8Prefix(std::string_view utf8, std::size_t characters) {
  std::size_t i = 0;
  while (i < utf8.size() && characters > 0) {
    i += utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
    --characters;
  }
  return utf8.substr(0, i < utf8.size() ? i : utf8.size());
}

}  // namespace velmora::wire
