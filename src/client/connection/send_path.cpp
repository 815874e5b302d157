// SendPacket and the diagnostic log.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/app/table_client.h"
#include "wire/commands.h"
#include "wire/gbk.h"

namespace velmora::client {
namespace {

constexpr std::size_t kChatTextAt = 16;
constexpr std::size_t kChatMaxCharacters = 100;

// Encodes the chat line from byte 16, one or two bytes per character, and
// zeroes everything after it. 100 characters of at most two bytes end by
// byte 215.
void encodeChatText(wire::Packet& packet, std::string_view utf8) {
  std::string gbk = wire::utf8ToGbk(wire::utf8Prefix(utf8, kChatMaxCharacters));
  std::size_t pos = kChatTextAt;
  for (std::size_t i = 0; i < gbk.size() && pos < wire::kPacketSize; ++i) packet[pos++] = static_cast<std::uint8_t>(gbk[i]);
  for (; pos < wire::kPacketSize; ++pos) packet[pos] = 0;
}

}  // namespace

void TableClient::sendPacket(wire::Packet packet) {
  if (packet.command() == wire::toByte(wire::Command::Chat)) {
    if (connection_.outgoingChatText.empty()) return;
    encodeChatText(packet, connection_.outgoingChatText);
    connection_.outgoingChatText.clear();
  }
  if (!connection_.sendRing.push(packet)) {
    // Never overwrite a queued packet: the new one is the one that is lost.
    ++connection_.packetsRefused;
    if (config_.packetLog)
      ports_.files.append("log.txt", "发送队列已满，丢弃指令 " + std::to_string(packet.command()) + "\n");
    return;
  }
  connection_.pump.arm(PumpTask::Send);
  if (config_.packetLog) logPacket("发送指令：", packet);
}

namespace {

// Each byte's decimal digits and the space after them, looked up rather than
// converted: a logged packet has 256 of them.
struct ByteTexts {
  char text[256][4];
  std::uint8_t length[256];
  constexpr ByteTexts() : text{}, length{} {
    for (int b = 0; b < 256; ++b) {
      int n = 0;
      if (b >= 100) text[b][n++] = static_cast<char>('0' + b / 100);
      if (b >= 10) text[b][n++] = static_cast<char>('0' + b / 10 % 10);
      text[b][n++] = static_cast<char>('0' + b % 10);
      text[b][n++] = ' ';
      length[b] = static_cast<std::uint8_t>(n);
    }
  }
};
constexpr ByteTexts kByteTexts;

}  // namespace

void TableClient::logPacket(std::string_view prefix, const wire::Packet& packet) {
  // One line, built on the stack and written in one append.
  char line[64 + wire::kPacketSize * 4 + 1];
  const std::size_t head = std::min(prefix.size(), std::size_t{64});
  std::memcpy(line, prefix.data(), head);
  char* at = line + head;
  for (std::uint8_t b : packet.bytes) {
    std::memcpy(at, kByteTexts.text[b], 4);
    at += kByteTexts.length[b];
  }
  *at++ = '\n';
  ports_.files.append("log.txt", std::string_view(line, at));
}

}  // namespace velmora::client
