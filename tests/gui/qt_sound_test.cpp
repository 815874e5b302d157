// The Qt Multimedia sound port against whatever audio this machine has. With
// no output (Xvfb, CI) every call must say so at once; with one, a missing
// file is told apart from a device failure and a real file plays.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>

#include "qt_sound.h"

namespace velmora::client::qt {
namespace {

TEST(QtSoundPort, AnswersQuicklyWithOrWithoutADevice) {
  QElapsedTimer clock;
  clock.start();
  QtSoundPort port(QStringLiteral(VELMORA_SOUND_PROGRAM_DIR));
  const bool opened = port.open();
  EXPECT_EQ(opened, !QMediaDevices::defaultAudioOutput().isNull());
  RecordProperty("sound_device", opened ? "present" : "none");
  if (!opened) {
    EXPECT_EQ(port.play("../common/music/majiang.wav", true), SoundResult::DeviceFailed);
    EXPECT_EQ(port.stop(), SoundResult::DeviceFailed);
    EXPECT_EQ(port.setGain(0), SoundResult::DeviceFailed);
  } else {
    EXPECT_EQ(port.play("../common/pkwvz/no-such-file.wav", false), SoundResult::FileUnavailable);
    EXPECT_EQ(port.play("..\\common\\pkwvz\\sys020.wav", false), SoundResult::Done);  // stored names use backslashes
    EXPECT_EQ(port.setGain(-3000), SoundResult::Done);
    EXPECT_EQ(port.stop(), SoundResult::Done);
  }
  port.close();
  EXPECT_EQ(port.play("../common/pkwvz/sys020.wav", false), SoundResult::DeviceFailed);
  EXPECT_LT(clock.elapsed(), 5000);
}

}  // namespace
}  // namespace velmora::client::qt

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
