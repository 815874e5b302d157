// The chat history dialog Talk, and the routing of the chat's controls.
#include "client/app/table_client.h"
#include "client/chat/chat.h"
#include "client/chat/chat_send.h"
#include "client/view/window_layout.h"

namespace velmora::client::chat {
namespace {

constexpr std::string_view kMain = "MainForm";

// The index defaults to 0, so a control named without an index matches only its first instance.
bool is(const ControlRef& c, std::string_view form, std::string_view name, int index = 0) {
  return c.form == form && c.name == name && c.index == index;
}

}  // namespace

// Placed over the lower part of the table: at 0.66 of its height and 0.30 of
// its width, or 0.60 and 0.22 on the small layout.
void toggleHistory(TableClient& client) {
  Form& talk = client.scene().form("Talk");
  // A second call hides the dialog, so the history buttons act as a toggle.
  if (talk.visible) {
    talk.visible = false;
    return;
  }
  talk.caption = "聊天";
  const Form& main = client.scene().form(kMain);
  // A layout scale below 1 selects the small layout's fractions.
  const bool small = client.view().layoutScale < 1;
  talk.top = main.top + main.height * (small ? 0.60 : 0.66);
  talk.left = main.left + main.width * (small ? 0.22 : 0.30);
  talk.topmost = true;
  // The topmost flag is set both on the scene's form and through the window port.
  client.ports().window.setTopmost("Talk", true);
  history(client).visible = true;
  client.scene().control("Talk", "Label1").visible = true;
  talk.visible = true;
}

void closeHistory(TableClient& client) { client.scene().form("Talk").visible = false; }

// Unlike toggleHistory, this always shows the dialog and places it with CentreOverTable instead of
// at fixed fractions of the table.
void showHistoryCentred(TableClient& client) {
  Form& talk = client.scene().form("Talk");
  talk.caption = "聊天";
  CentreOverTable(client.scene(), talk);
  talk.topmost = true;
  client.ports().window.setTopmost("Talk", true);
  history(client).visible = true;
  client.scene().control("Talk", "Label1").visible = true;
  talk.visible = true;
}

// True when the click belonged to a chat control; false leaves the click to the caller's other
// routes.
bool routeClick(TableClient& client, const ControlRef& c) {
  if (is(c, kMain, "AnNiu", 0)) {
    sendButtonPressed(client);
  } else if (is(c, kMain, "AnNiu", 1) || is(c, kMain, "Lbchat")) {
    toggleHistory(client);
  } else if (c.form == kMain && c.name == "Tou" && (c.index == 1 || c.index == 2)) {
    avatarClicked(client, c.index);
  } else if (is(c, kMain, "imgword1")) {
    quickReplyButton(client, 0);
  } else if (is(c, kMain, "imgword2")) {
    quickReplyButton(client, 1);
  } else if (is(c, "Talk", "Label1")) {
    closeHistory(client);
  } else {
    return false;
  }
  return true;
}

bool routeDoubleClick(TableClient& client, const ControlRef& c, int line) {
  if (is(c, "huifu", "List1")) {
    quickReplyChosen(client, 0, line);
  } else if (is(c, "huifu", "List2")) {
    quickReplyChosen(client, 1, line);
  } else {
    return false;
  }
  return true;
}

bool routeKey(TableClient& client, const ControlRef& c, const KeyPress& key) {
  if (is(c, kMain, "Chat")) {
    chatBoxKey(client, key);
    // chatBoxKey sees every key, but only Enter, Backspace and character keys are reported as
    // taken.
    return key.key == Key::Enter || key.key == Key::Backspace || key.key == Key::Character;
  }
  // The history list is the only control of Talk that takes the keyboard.
  if (c.form == "Talk" && (c.name.empty() || c.name == "Text1") && key.alt &&
      (key.character == U'c' || key.character == U'C')) {
    closeHistory(client);
    return true;
  }
  return false;
}

}  // namespace velmora::client::chat
