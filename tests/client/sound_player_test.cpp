// The one sound buffer on the fake sound device: which file, which level,
// which order, what the delayed timer plays and what a failing device silences.
#include "client/sound/sound_player.h"

#include <algorithm>
#include <functional>

#include "client/platform/timer_port.h"
#include "client_fixture.h"

namespace velmora::testing {
namespace {

namespace sound = client::sound;
using Log = std::vector<std::string>;

class SoundTest : public ClientTest {
 protected:
  // Each test starts logged in with the sound log cleared; fake.sound.played is not cleared, so it
  // still begins with the background music that load started.
  void SetUp() override {
    ClientTest::SetUp();
    launchAndLogIn();
    fake.sound.log.clear();
  }
  static std::string effect(std::string_view file) { return sound::effectPath(file); }
  // Writes a seat's voice fields straight into PlayerInfo; view indexes seating().info, and
  // voiceFileName builds names from these fields.
  void giveVoice(int view, std::uint8_t sex, int variant, std::string set1 = "std", std::string set2 = "") {
    client::PlayerInfo& info = client->seating().info[view];
    info.sex = sex;
    info.voiceVariant = variant;
    info.voiceSet1 = std::move(set1);
    info.voiceSet2 = std::move(set2);
  }
};

TEST_F(SoundTest, LoadOpensTheDeviceAndLoopsTheBackgroundAtFullVolume) {
  // A fresh client on its own platform shows the whole start order: open the device, stop anything
  // playing, loop the background, then gain 0, which is full volume.
  FakePlatform other;
  auto fresh = other.makeClient();
  fresh->load(kAliceLine);
  EXPECT_EQ(other.sound.log, (Log{"open", "stop", "loop ../common/music/majiang.wav", "gain 0"}));
  EXPECT_TRUE(fresh->sound().voiceOn);
  EXPECT_TRUE(fresh->sound().outputOpen);
}

// With no device, load turns voices off but leaves effects on, and 300 ms of timers pass without
// ending the client; the effect still reaches play and gain, while the voice and the clock warning
// log nothing.
TEST_F(SoundTest, WithoutADeviceVoicesGoOffAndEverythingElseGoesOnQuietly) {
  FakePlatform other;
  other.sound.device = false;
  auto fresh = other.makeClient();
  fresh->load(kAliceLine);
  other.advance(300);
  EXPECT_FALSE(fresh->sound().voiceOn);
  EXPECT_TRUE(fresh->sound().effectsOn);
  EXPECT_FALSE(fresh->ended());
  other.sound.log.clear();
  sound::playEffect(*fresh, "sys010.wav");  // effects still try, and fail silently
  sound::playVoice(*fresh, 0, "01");        // voices are off
  sound::playClockWarning(*fresh);
  EXPECT_EQ(other.sound.log, (Log{"play ../common/pkwvz/sys010.wav", "gain 0"}));
}

// The device holds one buffer: an effect replaces the looping music, and the new sound does not
// loop.
TEST_F(SoundTest, ANewSoundReplacesTheOneThatPlays) {
  sound::playSound(*client, "../common/music/majiang.wav", true);
  sound::playEffect(*client, "sys020.wav");
  EXPECT_EQ(fake.sound.playing, "../common/pkwvz/sys020.wav");
  EXPECT_FALSE(fake.sound.looping);
}

// Gain is the asked value minus 3000 within 0 to 3000, so 1500 gives -1500 and 0 gives -3000;
// out-of-range values leave the previous gain, so the order matters: after 1500 each of the last
// three cases still reads -1500.
TEST_F(SoundTest, VolumeIsHundredthsOfADecibelBelowFullAndIgnoresValuesOutsideTheRange) {
  const struct {
    int asked;
    int gain;
  } cases[] = {{3000, 0}, {0, -3000}, {1500, -1500}, {3001, -1500}, {-1, -1500}, {-3000, -1500}};
  for (const auto& c : cases) {
    sound::setSoundVolume(*client, c.asked);
    EXPECT_EQ(fake.sound.gain, c.gain) << c.asked;
  }
}

// The second request only replaces the path: kMusic still fires 500 ms after the first request
// (200 + 300), plays sys160 once and disables itself, so 2000 ms more adds nothing.
TEST_F(SoundTest, DelayedSoundPlaysOnceAfterHalfASecondAndASecondRequestReplacesThePath) {
  sound::queueDelayedSound(*client, sound::effectPath("sys150.wav"));
  fake.advance(200);
  sound::queueDelayedSound(*client, sound::effectPath("sys160.wav"));
  EXPECT_TRUE(fake.sound.log.empty());
  fake.advance(300);
  EXPECT_EQ(fake.sound.log, (Log{"play ../common/pkwvz/sys160.wav", "gain 0"}));
  fake.advance(2000);  // one-shot
  EXPECT_EQ(fake.sound.log.size(), 2u);
  EXPECT_FALSE(fake.timers.isEnabled(client::timer::kMusic));
}

// The name is v, set1, set2, the sex digit, the variant digit, the code and .wav: abc, de, 1, 3,
// 05 gives vabcde1305.
TEST_F(SoundTest, VoiceFileNamesJoinSetsSexVariantAndCode) {
  giveVoice(1, 1, 3, "abc", "de");
  EXPECT_EQ(sound::voiceFileName(*client, 1, "05"), "../common/pkwvz/vabcde1305.wav");
  giveVoice(1, 2, 3, "abc", "de");  // the sex byte is written as received
  EXPECT_EQ(sound::voiceFileName(*client, 1, "05"), "../common/pkwvz/vabcde2305.wav");
  giveVoice(2, 0, 0);
  EXPECT_EQ(sound::voiceFileName(*client, 2, "a2"), "../common/pkwvz/vstd00a2.wav");
}

// Sets or codes with dots or slashes, and views outside 0 to 2, give an empty name; playVoice then
// neither plays nor stops the current sound.
TEST_F(SoundTest, VoiceSetsFromTheNetworkNeverLeaveTheVoiceFolder) {
  for (const char* bad : {"../../x", "a/b", "a.b", "a\\b"}) {
    giveVoice(1, 1, 3, bad);
    EXPECT_EQ(sound::voiceFileName(*client, 1, "05"), "") << bad;
  }
  giveVoice(1, 1, 3);
  EXPECT_EQ(sound::voiceFileName(*client, 1, "../5"), "");
  EXPECT_EQ(sound::voiceFileName(*client, 3, "05"), "");
  EXPECT_EQ(sound::voiceFileName(*client, -1, "05"), "");
  sound::playVoice(*client, 1, "../5");
  EXPECT_TRUE(fake.sound.log.empty());
}

// The clock warning follows the voice switch, not the effects switch: with effects off, the voice
// and warning still play; with voices off, only the effect does.
TEST_F(SoundTest, EachKindOfSoundChecksItsOwnSwitch) {
  giveVoice(1, 1, 3);
  client->sound().effectsOn = false;
  sound::playEffect(*client, "sys010.wav");
  sound::playVoice(*client, 1, "04");
  sound::playClockWarning(*client);
  EXPECT_EQ(fake.sound.played, (Log{"../common/music/majiang.wav", "../common/pkwvz/vstd1304.wav",
                                    "../common/music/tishi.wav"}));
  client->sound().effectsOn = true;
  client->sound().voiceOn = false;
  fake.sound.played.clear();
  sound::playEffect(*client, "sys010.wav");
  sound::playVoice(*client, 1, "04");
  sound::playClockWarning(*client);
  EXPECT_EQ(fake.sound.played, (Log{"../common/pkwvz/sys010.wav"}));
}

// A missing file stops the old sound yet leaves voices on; a device failure on any play, even an
// effect, turns voices off, and they stay off once the device is back.
TEST_F(SoundTest, AFailingDeviceSilencesVoicesButAMissingFileDoesNot) {
  giveVoice(1, 1, 3);
  fake.sound.missing = {"../common/pkwvz/vstd1304.wav"};
  sound::playVoice(*client, 1, "04");
  EXPECT_TRUE(client->sound().voiceOn);
  EXPECT_EQ(fake.sound.playing, "");  // the old sound was stopped all the same

  fake.sound.device = false;
  sound::playEffect(*client, "sys020.wav");
  EXPECT_FALSE(client->sound().voiceOn);
  fake.sound.device = true;
  fake.sound.log.clear();
  sound::playVoice(*client, 1, "05");
  EXPECT_TRUE(fake.sound.log.empty());
}

TEST_F(SoundTest, ClosingTheWindowStopsTheSoundAndClosesTheDevice) {
  // Closing stops the sound, closes the device and ends the client, in that order.
  client->onWindowClosing();
  EXPECT_EQ(fake.sound.log, (Log{"stop", "close"}));
  EXPECT_TRUE(client->ended());
}

}  // namespace
}  // namespace velmora::testing
