/*
 * Implements the headless ports: the window counts message boxes and keeps the last text, and
 * files live in a name-to-content map. Appends to log.txt are not stored. Each logged received
 * packet is parsed and passed to the tally, and each logged sent start request is counted.
 */
#include "quiet_ports.h"

#include <charconv>

#include "wire/commands.h"

namespace velmora::soak {

namespace {

using wire::toByte;

constexpr std::string_view kReceivedLine = "接收指令：";
constexpr std::string_view kSentLine = "发送指令：";
constexpr std::size_t kPacketBytes = 272;

// "接收指令：b0 b1 ... b271 \n", as the dispatcher logs every packet it handles.
// "发送指令：..." likewise for every packet it queues to send.
bool readLoggedPacket(std::string_view line, std::string_view prefix, std::array<std::uint8_t, kPacketBytes>& bytes) {
  // A line without this prefix fails, which lets append try the other prefix.
  if (!line.starts_with(prefix)) return false;
  const char* at = line.data() + prefix.size();
  const char* end = line.data() + line.size();
  // Any number of spaces may separate the values; text after the 272nd value is ignored.
  for (std::size_t i = 0; i < kPacketBytes; ++i) {
    while (at < end && *at == ' ') ++at;
    unsigned value = 0;
    auto [next, error] = std::from_chars(at, end, value);
    // A missing number, non-digit text or a value over 255 rejects the whole line.
    if (error != std::errc{} || value > 255) return false;
    bytes[i] = static_cast<std::uint8_t>(value);
    at = next;
  }
  return true;
}

}  // namespace

void QuietWindow::messageBox(std::string_view, std::string_view text) {
  ++messageBoxes;
  lastMessage = text;
}

std::optional<std::string> QuietFiles::read(std::string_view name) {
  auto it = files_.find(std::string(name));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool QuietFiles::write(std::string_view name, std::string_view content) {
  // write replaces any content; append below creates a missing file as empty before adding to it.
  files_[std::string(name)] = content;
  return true;
}

bool QuietFiles::append(std::string_view name, std::string_view content) {
  // log.txt content is never stored, so read("log.txt") finds nothing unless write created it.
  if (name != "log.txt") {
    files_[std::string(name)] += content;
    return true;
  }
  std::array<std::uint8_t, kPacketBytes> bytes{};
  if (readLoggedPacket(content, kReceivedLine, bytes)) {
    // The third value is little-endian: bytes 260 = 0x34 and 261 = 0x12 give 0x1234.
    tally_.packet(bytes[3], bytes[15], static_cast<std::uint16_t>(bytes[260] | bytes[261] << 8));
  } else if (readLoggedPacket(content, kSentLine, bytes) && bytes[3] == toByte(wire::Command::Departure) &&
             bytes[15] == wire::kStartRequest) {
    tally_.startRequested();
  }
  return true;
}

}  // namespace velmora::soak
