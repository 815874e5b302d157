// The quick-reply dialog's voice phrases (huifu.List2) and what each voice
// number says. One table for the client and for the sound generator that
// speaks them, so a phrase and its recordings never drift apart.
//
// A phrase's value d picks the voice number sent with it: d 0 sends 0, d 1
// one of 1..3, d 2 one of 2, 4, 6, d 3 sends 100, and d 4 or more sends the
// line without a voice. Voice 2 is shared by d 1 and d 2, so it says
// something that fits both.
#pragma once

#include <array>
#include <string_view>

namespace velmora::client::chat {

struct VoicePhrase {
  std::string_view text;
  int value;
};

inline constexpr std::array kVoicePhrases = {
    VoicePhrase{"大家好，很高兴见到各位！", 0},
    VoicePhrase{"快点吧，我等得花儿都谢了！", 1},
    VoicePhrase{"你的牌打得也太好了！", 2},
    VoicePhrase{"不好意思，我要走了，下次再玩！", 3},
    VoicePhrase{"别吵了，专心玩游戏吧！", 4},
    VoicePhrase{"和你合作真是太愉快了！", 5},
    VoicePhrase{"我们交个朋友吧！", 6},
};

struct SpokenLine {
  std::string_view code;  // the end of the voice file name, e.g. "a2" or "04"
  std::string_view words;
};

// Every voice code the table speaks: bids, the landlord, bombs, the
// rocket, a spring, and the chat phrases (letter a and the voice number).
inline constexpr std::array kSpokenLines = {
    SpokenLine{"01", "十分"},
    SpokenLine{"02", "二十分"},
    SpokenLine{"03", "三十分，我做地主"},
    SpokenLine{"04", "炸弹"},
    SpokenLine{"05", "软炸弹"},
    SpokenLine{"07", "王炸"},
    SpokenLine{"09", "春天"},
    SpokenLine{"a0", "大家好"},
    SpokenLine{"a1", "快点吧"},
    SpokenLine{"a2", "哎呀呀"},
    SpokenLine{"a3", "等得花儿都谢了"},
    SpokenLine{"a4", "打得好"},
    SpokenLine{"a6", "牌打得太好了"},
    SpokenLine{"a100", "再见了，下次再玩"},
};

}  // namespace velmora::client::chat
