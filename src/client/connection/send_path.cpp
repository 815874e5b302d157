// SendPacket and the diagnostic log.
#include <charconv>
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

void TableClient::logPacket(std::string_view prefix, const wire::Packet& packet) {
  std::string line;
  line.reserve(prefix.size() + wire::kPacketSize * 4 + 1);
  line += prefix;
  for (std::uint8_t b : packet.bytes) {
    char digits[4];
    char* end = std::to_chars(digits, digits + 3, b).ptr;
    *end++ = ' ';
    line.append(digits, end);
  }
  line += '\n';
  ports_.files.append("log.txt", line);
}

}  // namespace velmora::client
