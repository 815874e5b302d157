// The sound device of the table window: one sound buffer at a time. Files
// are named relative to the program folder (e.g. "../common/music/majiang.wav").
// No call throws; each says whether the device did its part, so the core can
// silence voices once the device has failed.
#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::client {

enum class SoundResult : std::uint8_t {
  Done,
  FileUnavailable,  // the wave file is missing or unreadable: nothing plays
  DeviceFailed,     // no sound device, or it stopped working
};

class SoundPort {
 public:
  virtual ~SoundPort() = default;
  // Opens the device; false when there is none.
  virtual bool open() = 0;
  virtual void close() = 0;
  // Stops and releases the buffer that is playing, if any, then loads `file`
  // into a new buffer and plays it once or looping.
  virtual SoundResult play(std::string_view file, bool looping) = 0;
  // Stops the buffer and rewinds it.
  virtual SoundResult stop() = 0;
  // The buffer's level in hundredths of a decibel: 0 is full volume,
  // -3000 is 30 dB down.
  virtual SoundResult setGain(int hundredthsOfDecibel) = 0;
};

}  // namespace velmora::client
