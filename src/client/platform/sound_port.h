// The sound device of the table window. Files are named relative to the
// program folder (e.g. "../common/music/start.wav"). Every failure is
// swallowed by the implementation: sound never stops the table.
#pragma once

#include <string_view>

namespace velmora::client {

class SoundPort {
 public:
  virtual ~SoundPort() = default;
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual void play(std::string_view file, bool looping) = 0;
  virtual void stop() = 0;
  // 0 (silent) .. 100 (full).
  virtual void setVolume(int percent) = 0;
};

}  // namespace velmora::client
