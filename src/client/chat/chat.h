// The table's chat: the chat box and its send paths, private lines, the
// quick-reply dialog huifu, the history dialog Talk, and the lines the
// server relays (command 19). Free functions over the client; the state
// lives in ChatState.
//
// Chat packet (command 19), both ways:
//   6 sender's SeatMask (0 from the server: a line of the server itself)
//   9 1 when a voice phrase goes with the line
//   11 SeatMask of a private line's addressee, 0 for the table
//   13 voice letter ('a'), 15 voice number
//   16..215 the text, GBK, at most 100 characters
#pragma once

#include <string_view>

#include "wire/packet.h"

namespace velmora::client {
class TableClient;
struct ControlRef;
struct KeyPress;
}  // namespace velmora::client

namespace velmora::client::chat {

// A line relayed by the server.
void handleChat(TableClient& client, const wire::Packet& packet);

// Enter in the chat box (behind the 800 ms gate) and the send button.
void enterPressed(TableClient& client);
void sendButtonPressed(TableClient& client);
// TimerChat's tick: the gate opens again.
void gateTick(TableClient& client);

// A click on the avatar of view 1 or 2 starts a private line to that player.
void avatarClicked(TableClient& client, int view);
// Keys in the chat box (before the box changes) and the box's new text.
void chatBoxKey(TableClient& client, const KeyPress& key);
void chatBoxChanged(TableClient& client);

// huifu: imgword1 / imgword2 open it on list 0 or 1; a double-click sends.
void quickReplyButton(TableClient& client, int list);
void quickReplyChosen(TableClient& client, int list, int line);

// Talk: the chat history dialog.
void toggleHistory(TableClient& client);
void closeHistory(TableClient& client);
// Alt+C on the table: the history in the middle of the table window.
void showHistoryCentred(TableClient& client);

// The chat's controls: true when `control` was one of them.
bool routeClick(TableClient& client, const ControlRef& control);
bool routeDoubleClick(TableClient& client, const ControlRef& control, int line);
bool routeKey(TableClient& client, const ControlRef& control, const KeyPress& key);

}  // namespace velmora::client::chat
