// The table's one sound buffer: effects, voices and the background piece.
// Every call site follows one pattern: check its switch (EffectsOn or
// VoiceOn), build the path, play at full volume. None of these throws; a
// failing device clears VoiceOn, which silences voices from then on.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora::client {
class TableClient;
}

namespace velmora::client::sound {

// The music folder's files, by the index the table uses (1..6). Only 1 (the
// looping background) and 6 (the clock warning) are played.
inline constexpr std::array<std::string_view, 7> kSoundFiles = {
    "",
    "../common/music/majiang.wav",
    "../common/music/dapai.wav",
    "../common/music/qupai.wav",
    "../common/music/xipai.wav",
    "../common/music/zhise.wav",
    "../common/music/tishi.wav",
};
inline constexpr int kBackgroundMusic = 1;
inline constexpr int kClockWarning = 6;
inline constexpr std::string_view kVoiceFolder = "../common/pkwvz/";
inline constexpr int kFullVolume = 3000;

// A new sound stops and replaces the one playing; a file that cannot be
// loaded plays nothing.
void playSound(TableClient& client, std::string_view path, bool loop = false);
void stopSound(TableClient& client);
// 0..3000: the buffer plays (v - 3000) hundredths of a decibel from full
// volume. Other values are ignored.
void setSoundVolume(TableClient& client, int hundredths);
// Plays `path` once at full volume 500 ms from now (TimerMusic); a second
// request before then replaces the path.
void queueDelayedSound(TableClient& client, std::string_view path);
// TimerMusic's tick: one-shot, plays the queued path.
void delayedSoundTick(TableClient& client);

// The voice file of the player at view v speaking `code` ("03", "a2"):
// VoiceFolder + "v" + voice set 1 + voice set 2 + sex + voice variant + code
// + ".wav". Empty when v is not a seat or a part could step outside the
// voice folder (the voice sets come from the network).
std::string voiceFileName(const TableClient& client, int view, std::string_view code);
// "sys010.wav" -> "../common/pkwvz/sys010.wav".
std::string effectPath(std::string_view file);

void playEffect(TableClient& client, std::string_view file);           // when EffectsOn
void playVoice(TableClient& client, int view, std::string_view code);  // when VoiceOn
void playClockWarning(TableClient& client);                            // when VoiceOn

// Table load: opens the device and starts the background loop (when VoiceOn).
void startSound(TableClient& client);
// Table unload: stops the buffer and closes the device.
void shutDownSound(TableClient& client);

}  // namespace velmora::client::sound
