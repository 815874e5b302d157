// Composing and sending a line: Enter with its rate gate, the send button,
// and the shared composition of public and private lines.
#include <algorithm>

#include "client/app/table_client.h"
#include "client/view/list_scroll.h"
#include "client/chat/chat.h"
#include "client/chat/chat_send.h"
#include "client/chat/chat_text.h"
#include "client/platform/timer_port.h"
#include "wire/commands.h"

namespace velmora::client::chat {
namespace {

constexpr std::string_view kTooFast = "（发送消息太快！）";

bool worthSending(TableClient& client, std::string_view text) {
  return !text.empty() && trimSpaces(text) != client.chat().whisperPrefix;
}

}  // namespace

Control& chatBox(TableClient& client) { return client.scene().main("Chat"); }
Control& history(TableClient& client) { return client.scene().control("Talk", "Text1"); }

void addToHistory(TableClient& client, std::string_view line) {
  Control& list = history(client);
  list.kind = ControlKind::List;
  list.lines.emplace_back(line);
  ScrollToDefault(list);  // the history shows its newest lines again
}

void composeAndSend(TableClient& client, std::string_view body, std::string_view boxText, bool typed,
                    const VoiceFields& voice) {
  ChatState& chat = client.chat();
  wire::Packet packet = wire::Packet::withCommand(wire::toByte(wire::Command::Chat), client.round().ownMask());
  packet[9] = voice.attached ? 1 : 0;
  packet[13] = voice.letter;
  packet[15] = voice.number;
  const std::string& own = client.seating().info[0].nickname;
  std::string text;
  const std::string& prefix = chat.whisperPrefix;
  const std::size_t at = prefix.empty() ? std::string_view::npos : boxText.find(prefix);
  if (at != std::string_view::npos) {
    packet[11] = chat.whisperTarget;
    text = body;
    if (typed) text = std::string(body.substr(0, std::min(at, body.size()))) + std::string(body.substr(std::min(at + prefix.size(), body.size())));
    if (chat.whisperTarget == 0) text = own + dropChars(prefix, 1) + text;
  } else {
    text = own + "说道： " + std::string(body);
  }
  chat.whisperPrefix.clear();  // the target stays for the next avatar click to replace
  chatBox(client).caption.clear();
  client.connection().outgoingChatText = text;
  client.sendPacket(packet);
}

void enterPressed(TableClient& client) {
  if (client.connection().launch.spectatorMode) return;
  ChatState& chat = client.chat();
  Control& box = chatBox(client);
  if (!chat.gateOpen) {
    if (!box.caption.empty()) {
      addToHistory(client, kTooFast);
      box.caption.clear();
    }
    return;
  }
  chat.gateOpen = false;
  client.ports().timers.setEnabled(timer::kChat, true);
  const std::string text = box.caption;
  if (!worthSending(client, text)) return;
  composeAndSend(client, text, text, true, {});
}

// The send button skips the gate. It takes the box's text at once, and reads
// a private line from that text (not from the box it has just emptied), so a
// private line never goes to the whole table.
void sendButtonPressed(TableClient& client) {
  Control& box = chatBox(client);
  const std::string text = box.caption;
  box.caption.clear();
  if (!worthSending(client, text)) return;
  composeAndSend(client, text, text, true, {});
}

void gateTick(TableClient& client) {
  client.ports().timers.setEnabled(timer::kChat, false);
  client.chat().gateOpen = true;
}

}  // namespace velmora::client::chat
