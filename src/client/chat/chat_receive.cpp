// A line relayed by the server (command 19): composed for this player,
// filtered, kept in the history, shown on the table, and spoken when it
// carries a voice phrase. The text is only ever shown, never interpreted.
#include <string>

#include "client/app/table_client.h"
#include "client/chat/chat.h"
#include "client/chat/chat_send.h"
#include "client/chat/chat_text.h"
#include "client/platform/timer_port.h"
#include "client/sound/sound_player.h"
#include "wire/text.h"

namespace velmora::client::chat {
namespace {

constexpr wire::Field kText{16, 200};
constexpr int kHistoryWidth = 44;
constexpr std::size_t kTableLineChars = 45;
constexpr int kBlinks = 8;

// Sysmsg(0) holds the older line, Sysmsg(1) the newest.
void showOnTable(TableClient& client, const std::string& line) {
  std::vector<std::string>& older = client.scene().main("Sysmsg", 0).lines;
  std::vector<std::string>& newest = client.scene().main("Sysmsg", 1).lines;
  if (newest.empty() && older.empty()) {
    older.push_back(line);
  } else if (newest.empty()) {
    newest.push_back(line);
  } else {
    older.assign(1, newest.back());
    newest.assign(1, line);
  }
}

// The voice phrase: the letter of byte 13 and the number of byte 15.
void speak(TableClient& client, int view, std::uint8_t letter, std::uint8_t number) {
  if (!client.sound().voiceOn || letter < 'a' || letter > 'z') return;
  sound::stopSound(client);
  sound::playVoice(client, view, std::string(1, static_cast<char>(letter)) + std::to_string(number));
}

}  // namespace

void handleChat(TableClient& client, const wire::Packet& packet) {
  std::string line = plainLine(wire::readDoubleByteText(packet, kText));
  const std::uint8_t sender = packet.seat();
  int view = -1;  // -1: the server's own line
  if (sender != 0) {
    view = client.round().viewOf(sender);
    if (packet[9] == 1 && view != 0) speak(client, view, packet[13], packet[15]);
    const std::string& own = client.seating().info[0].nickname;
    if (packet[11] != 0) {
      const int to = client.round().viewOf(packet[11]);
      line = client.seating().info[view].nickname + "对" + client.seating().info[to].nickname + "说道： " + line;
      if (view == 0 || to == 0) line = replaceAll(line, own, "你");
    } else if (view == 0) {
      line = replaceAll(line, own, "你");
    }
    line = filterText(line);
  }
  for (std::string& part : wrapChatLine(line, kHistoryWidth)) addToHistory(client, part);
  showOnTable(client, firstChars(line, kTableLineChars));
  if (view > 0) {
    client.chat().blinkCount = kBlinks;
    client.connection().pump.arm(PumpTask::Blink);
  }
}

}  // namespace velmora::client::chat
