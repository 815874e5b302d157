// The client's settings files: any file content, then reads, writes and
// deletes of any section, key and value, and the client's own readers of
// those files (the quick replies of chat.txt, the round records of info.qx).
// Besides the sanitizers: a value written under plain names reads back as
// written, and no value read is longer than the reader's bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/chat/chat.h"
#include "client/connection/ini_file.h"
#include "client/results/round_record.h"
#include "client_harness.h"

using namespace velmora;
using namespace velmora::fuzzing;

namespace {

constexpr std::string_view kFile = "settings.ini";

std::string NextText(FuzzInput& in, std::size_t longest) {
  const auto bytes = in.Take(in.Byte() % (longest + 1));
  return std::string(bytes.begin(), bytes.end());
}

// Letters and digits only: names that nothing in the file format can
// misread.
bool PlainName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
  return true;
}

bool PrintableAscii(std::string_view s) {
  for (char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// At most 1023 characters of UTF-8 (a character is counted at its lead byte).
bool WithinBound(const std::string& value) {
  std::size_t characters = 0;
  for (unsigned char c : value)
    if ((c & 0xC0) != 0x80) ++characters;
  return characters <= 1023;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::size_t fileLength = in.Byte() | (in.Byte() & 0x0F) << 8;
  const auto content = in.Take(fileLength);

  ClientUnderFuzz c(false);
  auto& files = c.fake.files.files;
  files[std::string(kFile)] = std::string(content.begin(), content.end());
  client::classIniFile ini(c.fake.files);
  ini.setINIFileName(kFile);

  for (int steps = 0; !in.empty() && steps < 64; ++steps) {
    const std::uint8_t op = in.Byte() % 5;
    const std::string section = NextText(in, 24), key = NextText(in, 24);
    switch (op) {
      case 0:
        Require(WithinBound(ini.GetIniKey(section, key)));
        break;
      case 1:
        Require(WithinBound(ini.GetIniKeyVerbatim(section, key)));
        break;
      case 2: {
        const std::string value = NextText(in, 255);
        ini.WriteIniKey(section, key, value);
        if (PlainName(section) && PlainName(key) && PrintableAscii(value))
          Require(ini.GetIniKey(section, key) == Trimmed(value));
        break;
      }
      case 3:
        ini.DelIniKey(section, key);
        break;
      case 4:
        ini.DelIniSec(section);
        break;
    }
  }

  // The same bytes as the client's own files, read by the client.
  files["chat.txt"] = files[std::string(kFile)];
  files["info.qx"] = files[std::string(kFile)];
  c.launch();
  client::chat::quickReplyButton(c.client(), 0);
  client::ShowRoundRecord(c.client(), 1 + in.Byte() % 4);
  c.checkEnd();
  return 0;
}
