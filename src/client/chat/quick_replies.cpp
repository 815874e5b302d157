// The quick-reply dialog huifu: List1 holds the player's own phrases from
// chat.txt, List2 our voice phrases. A double-click sends the phrase.
#include <algorithm>

#include "client/app/table_client.h"
#include "client/chat/chat.h"
#include "client/chat/chat_send.h"
#include "client/chat/chat_text.h"
#include "client/chat/voice_phrases.h"
#include "client/connection/ini_file.h"

namespace velmora::client::chat {
namespace {

constexpr std::string_view kDialog = "huifu";
constexpr int kMaxFilePhrases = 200;  // chat.txt is the player's file: its count is bounded
constexpr std::size_t kMaxPhraseChars = 100;
constexpr std::uint8_t kVoiceLetter = 'a';

Control& list(TableClient& client, int which) {
  Control& c = client.scene().control(kDialog, which == 0 ? "List1" : "List2");
  c.kind = ControlKind::List;
  return c;
}

void loadDialog(TableClient& client) {
  ChatState& chat = client.chat();
  if (chat.quickRepliesLoaded) return;
  chat.quickRepliesLoaded = true;
  Control& phrases = list(client, 0);
  phrases.lines.clear();
  if (client.ports().files.exists("chat.txt")) {
    classIniFile file(client.ports().files);
    file.setINIFileName("chat.txt");
    int count = std::atoi(file.GetIniKey("chat", "num").c_str());
    count = std::clamp(count, 0, kMaxFilePhrases);
    for (int i = 1; i <= count; ++i)
      phrases.lines.push_back(plainLine(firstChars(file.GetIniKey("chat", std::to_string(i)), kMaxPhraseChars)));
  }
  Control& voices = list(client, 1);
  voices.lines.clear();
  for (const VoicePhrase& p : kVoicePhrases) voices.lines.emplace_back(p.text);
  voices.caption = "双击后发送你想说的话";  // the list's tool tip
}

// The voice number of a phrase of value d: 0, one of 1..3, one of 2/4/6, or
// 100; values of 4 and more carry no voice.
VoiceFields voiceFor(TableClient& client, int value) {
  VoiceFields voice;
  voice.letter = kVoiceLetter;
  if (value >= 4) return voice;
  voice.attached = true;
  if (value == 3) {
    voice.number = 100;
  } else {
    const int n = static_cast<int>(client.ports().random.below(3)) + 1;
    voice.number = static_cast<std::uint8_t>(value * n);
  }
  return voice;
}

}  // namespace

void quickReplyButton(TableClient& client, int which) {
  loadDialog(client);
  Form& dialog = client.scene().form(kDialog);
  Control& shown = list(client, which);
  Control& other = list(client, 1 - which);
  if (dialog.visible && shown.visible) {
    dialog.visible = false;
    return;
  }
  shown.visible = true;
  other.visible = false;
  dialog.visible = true;
  client.scene().form("Talk").visible = false;
}

void quickReplyChosen(TableClient& client, int which, int line) {
  Control& phrases = list(client, which);
  if (line < 0 || static_cast<std::size_t>(line) >= phrases.lines.size()) return;
  const std::string phrase = phrases.lines[static_cast<std::size_t>(line)];
  VoiceFields voice;
  if (which == 1) {
    const int value = static_cast<std::size_t>(line) < kVoicePhrases.size() ? kVoicePhrases[line].value : 4;
    voice = voiceFor(client, value);
  }
  const std::string box = chatBox(client).caption;
  composeAndSend(client, phrase, box, false, voice);
  client.scene().form(kDialog).visible = false;
}

}  // namespace velmora::client::chat
