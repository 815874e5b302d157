// The table's sound device through Qt Multimedia: one QSoundEffect is the
// one sound buffer. Without an audio output (a machine without sound, Xvfb,
// CI) open() fails and every call reports the device as failed, quickly and
// silently.
#pragma once

#include <QString>
#include <memory>

#include "client/platform/sound_port.h"

class QSoundEffect;

namespace velmora::client::qt {

class QtSoundPort final : public SoundPort {
 public:
  explicit QtSoundPort(QString programFolder);
  ~QtSoundPort() override;

  bool open() override;
  void close() override;
  SoundResult play(std::string_view file, bool looping) override;
  SoundResult stop() override;
  SoundResult setGain(int hundredthsOfDecibel) override;

 private:
  QString pathOf(std::string_view file) const;

  QString folder_;
  std::unique_ptr<QSoundEffect> buffer_;
  bool deviceFailed_ = false;
};

}  // namespace velmora::client::qt
