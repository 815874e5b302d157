// Private lines: a click on an opponent's avatar puts "你对<name>说 ：" in
// front of the chat box; Backspace into that prefix cancels the private line
// and keeps the typed words.
#include "client/app/table_client.h"
#include "client/chat/chat.h"
#include "client/chat/chat_send.h"
#include "client/chat/chat_text.h"

namespace velmora::client::chat {

void avatarClicked(TableClient& client, int view) {
  if (!client.connection().loginConfirmed || (view != 1 && view != 2)) return;
  const std::string& nickname = client.seating().info[view].nickname;
  if (nickname.empty()) return;
  ChatState& chat = client.chat();
  Control& box = chatBox(client);
  std::string typed = box.caption;
  if (!chat.whisperPrefix.empty() && typed.find(chat.whisperPrefix) != std::string::npos)
    typed = dropChars(typed, charCount(chat.whisperPrefix));
  chat.whisperPrefix = "你对" + nickname + "说 ：";
  chat.whisperTarget = client.round().slots[view].seatMask;
  box.caption = chat.whisperPrefix + typed;
  client.ports().window.focus("MainForm", "Chat", 0);
}

void chatBoxKey(TableClient& client, const KeyPress& key) {
  ChatState& chat = client.chat();
  // The history is emptied once it grows past 100 lines.
  Control& list = history(client);
  if (list.lines.size() > 100) {
    list.lines.clear();
    list.listIndex = -1;
  }
  if (key.key == Key::Enter) {
    enterPressed(client);
    return;
  }
  if (key.key != Key::Backspace || chat.whisperPrefix.empty()) return;
  const Control& box = chatBox(client);
  chat.savedText = box.caption;
  // Without a caret from the front end, the caret is at the end of the text.
  const int caret = key.caret >= 0 ? key.caret : static_cast<int>(charCount(box.caption));
  if (caret >= 0 && static_cast<std::size_t>(caret) <= charCount(chat.whisperPrefix)) chat.deletingPrefix = true;
}

void chatBoxChanged(TableClient& client) {
  ChatState& chat = client.chat();
  Control& box = chatBox(client);
  if (!chat.deletingPrefix) return;
  chat.deletingPrefix = false;
  box.caption = dropChars(chat.savedText, charCount(chat.whisperPrefix));
  chat.whisperPrefix.clear();
  chat.whisperTarget = 0;
}

}  // namespace velmora::client::chat
