// The sound settings dialog VosSet: each toggle at once, OK keeps, Cancel
// switches back exactly what was switched since the dialog was last closed.
#include "client/sound/sound_settings.h"

#include "client/sound/sound_player.h"
#include "client_fixture.h"
#include "client/view/picture_ids.h"
#include "client/view/table_presentation.h"

namespace velmora::testing {
namespace {

namespace pictures = client::pictures;

class SoundSettingsTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    client->setPresentation(presentation);  // the table laid out, its felt on Pic1
    launchAndLogIn();
    click("AnNiu", 3);
    fake.sound.log.clear();
  }
  void click(std::string_view name, int index = 0, std::string_view form = "MainForm") {
    client->onLeftClick({form, name, index});
  }
  void toggle(int i) { click("Command2", i, "VosSet"); }
  int picture(int i) { return client->scene().control("VosSet", "Command2", i).pictureId; }
  const client::Form& dialog() { return client->scene().form("VosSet"); }

  client::TablePresentation presentation;
};

TEST_F(SoundSettingsTest, OpensAboveTheTablesLowerRightCornerAndShowsWhatEachClickDoes) {
  EXPECT_TRUE(dialog().visible);
  EXPECT_EQ(dialog().caption, "音效设置");
  const auto& main = client->scene().form("MainForm");
  EXPECT_GT(dialog().left + dialog().width, main.width * 0.8);
  EXPECT_LT(dialog().top + dialog().height, main.height);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(picture(i), pictures::kDialogButtons + 4) << i;  // "off"
  EXPECT_EQ(picture(3), pictures::kDialogButtons + 7);
  click("AnNiu", 3);
  EXPECT_FALSE(dialog().visible);
}

TEST_F(SoundSettingsTest, MusicStopsAndRestartsAtOnce) {
  toggle(0);
  EXPECT_FALSE(client->sound().musicOn);
  EXPECT_EQ(picture(0), pictures::kDialogButtons + 5);
  toggle(0);
  EXPECT_EQ(fake.sound.log, (std::vector<std::string>{"stop", "loop ../common/music/majiang.wav", "gain 0"}));
  EXPECT_EQ(picture(0), pictures::kDialogButtons + 4);
}

TEST_F(SoundSettingsTest, CancelSwitchesBackOnlyWhatWasSwitchedAnOddNumberOfTimes) {
  toggle(0);
  toggle(0);
  toggle(2);
  toggle(1);
  click("Command1", 1, "VosSet");
  EXPECT_FALSE(dialog().visible);
  EXPECT_TRUE(client->sound().musicOn);
  EXPECT_TRUE(client->sound().voiceOn);
  EXPECT_TRUE(client->sound().effectsOn);
  // Music was switched twice: Cancel touches the sound no further.
  EXPECT_EQ(fake.sound.log, (std::vector<std::string>{"stop", "loop ../common/music/majiang.wav", "gain 0"}));
}

TEST_F(SoundSettingsTest, OkKeepsTheSwitchesAndALaterCancelLeavesThem) {
  toggle(1);
  click("Command1", 0, "VosSet");
  click("AnNiu", 3);
  click("Command1", 1, "VosSet");
  EXPECT_FALSE(client->sound().effectsOn);
  EXPECT_EQ(picture(1), pictures::kDialogButtons + 5);
}

TEST_F(SoundSettingsTest, TableColourRepaintsTheTableOnlyAtFullSize) {
  client::Control& table = client->scene().main("Pic1");
  // The table starts on the pic3 felt and comes back to exactly that one.
  const int before = table.pictureId;
  EXPECT_EQ(before, client->scene().main("pic3").pictureId);
  EXPECT_NE(before, client->scene().main("pic4").pictureId);
  toggle(3);
  EXPECT_EQ(table.pictureId, pictures::kTableFeltBlue);
  EXPECT_EQ(picture(3), pictures::kDialogButtons + 7);
  toggle(3);
  EXPECT_EQ(table.pictureId, before);
  toggle(3);
  click("Command1", 1, "VosSet");  // undoes the one switch left pending
  EXPECT_EQ(table.pictureId, before);
  EXPECT_EQ(picture(3), pictures::kDialogButtons + 6);

  client->view().layoutScale = 0.78125;
  table.pictureId = before;
  click("AnNiu", 3);
  toggle(3);
  click("Command1", 1, "VosSet");
  EXPECT_EQ(table.pictureId, before);
  EXPECT_FALSE(client->sound().pendingToggle[3]);
}

TEST_F(SoundSettingsTest, SwitchedOffEffectsAndVoicesSilenceTheirCallSites) {
  toggle(1);
  toggle(2);
  client->seating().info[1].voiceSet1 = "std";
  Packet p = serverPacket(19, 0, 2);
  p[9] = 1;
  p[13] = 'a';
  wire::writeText(p, {16, 200}, "hi");
  client->round().slots[0].seatMask = 1;
  fake.sound.log.clear();
  client->onServerPacket(p);  // a voice phrase: with voices off the music plays on
  client::sound::playEffect(*client, "sys070.wav");
  EXPECT_TRUE(fake.sound.log.empty());
}

}  // namespace
}  // namespace velmora::testing
