/*
 * Wraps the sound port in calls that check the voice or effect switch, build a path and play at
 * full volume. Each result passes through note, so a device failure turns voices off for every
 * later call. The delayed sound is stored in SoundState and played by the one-shot music timer
 * tick. startSound and shutDownSound open and close the device around all of this.
 */
#include "client/sound/sound_player.h"

#include <algorithm>

#include "client/app/table_client.h"
#include "client/platform/timer_port.h"

namespace velmora::client::sound {
namespace {

// Only a device failure silences voices; a missing file just plays nothing.
void note(TableClient& client, SoundResult result) {
  // Effects are not switched off here; they keep trying and fail quietly.
  if (result == SoundResult::DeviceFailed) client.sound().voiceOn = false;
}

// Letters and digits only: a voice part never adds a folder or a dot.
bool isPlainName(std::string_view part) {
  return std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

void playSound(TableClient& client, std::string_view path, bool loop) {
  note(client, client.ports().sound.play(path, loop));
}

void stopSound(TableClient& client) { note(client, client.ports().sound.stop()); }

void setSoundVolume(TableClient& client, int hundredths) {
  if (hundredths < 0 || hundredths > kFullVolume) return;
  // The gain is the offset from full: 3000 gives 0, 1000 gives -2000 hundredths, 20 dB down.
  note(client, client.ports().sound.setGain(hundredths - kFullVolume));
}

void queueDelayedSound(TableClient& client, std::string_view path) {
  client.sound().delayedSoundPath = path;
  client.ports().timers.setEnabled(timer::kMusic, true);
}

void delayedSoundTick(TableClient& client) {
  // Disabled first so the timer fires once per queued path.
  client.ports().timers.setEnabled(timer::kMusic, false);
  playSound(client, client.sound().delayedSoundPath);
  setSoundVolume(client, kFullVolume);
}

std::string voiceFileName(const TableClient& client, int view, std::string_view code) {
  if (view < 0 || view >= kSeats) return {};
  const PlayerInfo& info = client.seating().info[view];
  // A rejected part yields an empty name, which playVoice treats as nothing to play.
  if (!isPlainName(info.voiceSet1) || !isPlainName(info.voiceSet2) || !isPlainName(code)) return {};
  std::string name(kVoiceFolder);
  name += 'v';
  name += info.voiceSet1;
  name += info.voiceSet2;
  name += std::to_string(info.sex);
  name += std::to_string(info.voiceVariant);
  // With voice sets "a" and "b", sex 1, variant 3 and code "05", the name is
  // "../common/pkwvz/vab1305.wav".
  name += code;
  name += ".wav";
  return name;
}

std::string effectPath(std::string_view file) {
  std::string path(kVoiceFolder);
  path += file;
  return path;
}

void playEffect(TableClient& client, std::string_view file) {
  if (!client.sound().effectsOn) return;
  playSound(client, effectPath(file));
  setSoundVolume(client, kFullVolume);
}

void playVoice(TableClient& client, int view, std::string_view code) {
  if (!client.sound().voiceOn) return;
  const std::string path = voiceFileName(client, view, code);
  if (path.empty()) return;
  playSound(client, path);
  setSoundVolume(client, kFullVolume);
}

void playClockWarning(TableClient& client) {
  if (!client.sound().voiceOn) return;
  playSound(client, kSoundFiles[kClockWarning]);
  setSoundVolume(client, kFullVolume);
}

void startSound(TableClient& client) {
  SoundState& sound = client.sound();
  // Dropping the queued path keeps a stale delayed sound from an earlier table from playing.
  sound.delayedSoundPath.clear();
  if (!sound.voiceOn) return;
  sound.outputOpen = client.ports().sound.open();
  if (!sound.outputOpen) {
    // No device: voices stay off; effects still try and fail quietly.
    sound.voiceOn = false;
    return;
  }
  // Stopping first means the loop starts from a silent buffer.
  stopSound(client);
  playSound(client, kSoundFiles[kBackgroundMusic], true);
  setSoundVolume(client, kFullVolume);
}

void shutDownSound(TableClient& client) {
  SoundState& sound = client.sound();
  if (sound.voiceOn) stopSound(client);
  if (sound.outputOpen) {
    client.ports().sound.close();
    // Clearing the flag makes a second shutdown skip the close.
    sound.outputOpen = false;
  }
}

}  // namespace velmora::client::sound
