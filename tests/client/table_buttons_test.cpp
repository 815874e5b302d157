// The start button, the exit and departure dialogs and the hide key.
#include "client_fixture.h"

namespace velmora::testing {
namespace {

class TableButtons : public ClientTest {
 protected:
  // Logged in with four opponents and button lock 2 cleared, so the start tests can press AnNiu 2.
  void SetUp() override {
    ClientTest::SetUp();
    launchAndLogIn();
    seatOpponents(4);
    client->seating().buttonLocks[2] = false;
  }
  void click(std::string_view form, std::string_view name, int index = 0) { client->onLeftClick({form, name, index}); }
  // Counts start requests written since index from: command 16 with byte 15 set to 1; the exit
  // dialog's leave packet is command 16 with byte 15 of 0, so it is not counted.
  std::size_t startRequestsSince(std::size_t from) {
    std::size_t n = 0;
    for (std::size_t i = from; i < written(); ++i)
      n += fake.socket.packet(i)[3] == 16 && fake.socket.packet(i)[15] == 1;
    return n;
  }
};

// While startButtonPressed is set, the second press sends nothing; after 500 ms exactly one
// request has gone out, the last packet has byte 6 of 4, and OK 0 shows.
TEST_F(TableButtons, StartPressedTwiceSendsOneStartRequest) {
  const std::size_t before = written();
  click("MainForm", "AnNiu", 2);
  click("MainForm", "AnNiu", 2);
  fake.advance(500);
  EXPECT_EQ(startRequestsSince(before), 1u);
  EXPECT_EQ(lastWritten()[6], 4);
  EXPECT_TRUE(client->scene().main("OK", 0).visible);
  EXPECT_TRUE(client->seating().startButtonPressed);
  EXPECT_TRUE(client->seating().tableCleared);
}

// After Cancel on the departure dialog, stayedAfterDeparture turns the start button into leaving:
// no start request, one lobby restore, the window minimised and slot 1 emptied.
TEST_F(TableButtons, StartAfterStayingAtADepartureLeavesTheTable) {
  client->scene().form("frmOtherExit").visible = true;
  click("frmOtherExit", "imgCancel");
  EXPECT_TRUE(client->connection().stayedAfterDeparture);
  EXPECT_FALSE(client->scene().form("frmOtherExit").visible);
  const int restores = fake.lobby.restores();
  const std::size_t before = written();
  click("MainForm", "AnNiu", 2);
  fake.advance(500);
  EXPECT_EQ(startRequestsSince(before), 0u);
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_TRUE(client->round().slots[1].playerId.empty());
}

// OK returns to the lobby only when no round runs; during a round the dialog still closes, but
// restores stays at its count.
TEST_F(TableButtons, DepartureOkOutsideARoundGoesBackToTheLobby) {
  client->scene().form("frmOtherExit").visible = true;
  const int restores = fake.lobby.restores();
  click("frmOtherExit", "imgOK");
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_FALSE(client->scene().form("frmOtherExit").visible);

  client->round().roundInProgress = true;
  client->scene().form("frmOtherExit").visible = true;
  click("frmOtherExit", "imgOK");
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_FALSE(client->scene().form("frmOtherExit").visible);
}

// The warning label shows only for a seated player during a round; Esc on the table closes the
// dialog, and spectatorMode hides the warning although roundInProgress is still true.
TEST_F(TableButtons, ExitDialogWarnsOnlyDuringAPlayersRound) {
  auto warning = [&] { return client->scene().control("frmExit", "Label2").visible; };
  click("MainForm", "AnNiu", 8);
  EXPECT_TRUE(client->scene().form("frmExit").visible);
  EXPECT_FALSE(warning());
  client->onKey({"MainForm", "Pic1", 0}, {client::Key::Escape});
  EXPECT_FALSE(client->scene().form("frmExit").visible);
  client->round().roundInProgress = true;
  click("MainForm", "ImgClose", 0);
  EXPECT_TRUE(warning());
  click("frmExit", "pbCancel");
  EXPECT_FALSE(client->scene().form("frmExit").visible);
  client->connection().launch.spectatorMode = true;
  click("MainForm", "AnNiu", 8);
  EXPECT_FALSE(warning());
}

// Leaving writes exactly one packet, command 16 with byte 15 of 0, leaves the socket closed and
// restores the lobby without ending the client.
TEST_F(TableButtons, LeavingThroughTheExitDialogTellsTheServerFirst) {
  const std::size_t before = written();
  const int restores = fake.lobby.restores();
  click("MainForm", "AnNiu", 8);
  click("frmExit", "pbCloseMe");
  ASSERT_EQ(written(), before + 1);
  EXPECT_EQ(lastWritten()[3], 16);
  EXPECT_EQ(lastWritten()[15], 0);
  EXPECT_EQ(fake.socket.state(), client::SocketState::Closed);
  EXPECT_EQ(fake.lobby.restores(), restores + 1);
  EXPECT_FALSE(client->scene().form("frmExit").visible);
  EXPECT_FALSE(fake.end.ended());
}

TEST_F(TableButtons, LeavingWithTheLobbyClosedEnds) {
  // With no lobby to return to, leaving ends the client instead.
  fake.lobby.exists = false;
  click("MainForm", "AnNiu", 8);
  click("frmExit", "pbCloseMe");
  EXPECT_TRUE(fake.end.ended());
}

// F1, even from the chat box, minimises this window and the lobby, hides Hero and sets
// defaultClockSeconds to 0; a command 18 then makes it 2, and a restore clears hiddenMode, puts it
// back to 20 and brings the lobby's minimise count to 2.
TEST_F(TableButtons, HideKeyMinimisesBothWindowsAndShortensTheClock) {
  client->scene().form("Hero").visible = true;
  client->onKey({"MainForm", "Chat", 0}, {client::Key::F1});
  EXPECT_TRUE(fake.window.minimised);
  EXPECT_EQ(fake.lobby.minimises(), 1);
  EXPECT_FALSE(client->scene().form("Hero").visible);
  EXPECT_EQ(client->round().defaultClockSeconds, 0);
  receive(serverPacket(18, 1));
  EXPECT_EQ(client->round().defaultClockSeconds, 2);

  client->onWindowRestored();
  EXPECT_FALSE(client->connection().hiddenMode);
  EXPECT_EQ(client->round().defaultClockSeconds, 20);
  EXPECT_EQ(fake.lobby.minimises(), 2);
}

TEST_F(TableButtons, AnyPressOnTheTableClosesTheChatAndResultDialogs) {
  using Press = void (*)(client::TableClient&, const client::ControlRef&);
  // Each of the three button handlers is tried with the same four dialogs open.
  const Press presses[] = {
      [](client::TableClient& c, const client::ControlRef& r) { c.onLeftButtonDown(r, 5, 5); },
      [](client::TableClient& c, const client::ControlRef& r) { c.onRightClick(r); },
      [](client::TableClient& c, const client::ControlRef& r) { c.onOtherButtonDown(r); },
  };
  const char* dialogs[] = {"huifu", "Talk", "Score", "Hero"};
  for (Press press : presses) {
    for (const char* d : dialogs) client->scene().form(d).visible = true;
    // A press on Pic1 hides all four; a press on Pic2 leaves Score and Talk open.
    press(*client, {"MainForm", "Pic1", 0});
    for (const char* d : dialogs) EXPECT_FALSE(client->scene().form(d).visible) << d;
    // Elsewhere on the table's window they stay.
    for (const char* d : dialogs) client->scene().form(d).visible = true;
    press(*client, {"MainForm", "Pic2", 0});
    EXPECT_TRUE(client->scene().form("Score").visible);
    EXPECT_TRUE(client->scene().form("Talk").visible);
  }
}

// Each case opens with one control and closes with another; AnNiu 1 and ImgClose each both open
// and close their dialog.
TEST_F(TableButtons, EveryDialogButtonOpensAndClosesItsDialog) {
  struct Case {
    client::ControlRef open;
    std::string_view form;
    client::ControlRef close;
  };
  const Case cases[] = {
      {{"MainForm", "AnNiu", 1}, "Talk", {"Talk", "Label1", 0}},
      {{"MainForm", "Lbchat", 0}, "Talk", {"MainForm", "AnNiu", 1}},
      {{"MainForm", "AnNiu", 3}, "VosSet", {"VosSet", "Command1", 1}},
      {{"MainForm", "AnNiu", 3}, "VosSet", {"VosSet", "Command1", 0}},
      {{"MainForm", "AnNiu", 5}, "Score", {"Score", "Image1", 0}},
      {{"MainForm", "AnNiu", 6}, "Hero", {"Hero", "Image1", 0}},
      {{"MainForm", "AnNiu", 8}, "frmExit", {"frmExit", "pbCancel", 0}},
      {{"MainForm", "ImgClose", 0}, "frmExit", {"MainForm", "ImgClose", 0}},
  };
  for (const Case& c : cases) {
    // Names the case in any failure, since the loop shares one test.
    SCOPED_TRACE(std::string(c.open.name) + " " + std::string(c.close.form) + "." + std::string(c.close.name));
    client->onLeftClick(c.open);
    EXPECT_TRUE(client->scene().form(c.form).visible);
    client->onLeftClick(c.close);
    EXPECT_FALSE(client->scene().form(c.form).visible);
  }
  // Esc on the table opens the exit dialog and closes it again.
  client::KeyPress escape;
  escape.key = client::Key::Escape;
  client->onKey({"MainForm", "Pic1", 0}, escape);
  EXPECT_TRUE(client->scene().form("frmExit").visible);
  client->onKey({"MainForm", "Pic1", 0}, escape);
  EXPECT_FALSE(client->scene().form("frmExit").visible);
}

TEST_F(TableButtons, InformationPageOpensInTheBrowser) {
  // AnNiu 7 sends exactly one address to the window's browser call.
  click("MainForm", "AnNiu", 7);
  EXPECT_EQ(fake.window.webAddresses, std::vector<std::string>{"www.velmora.example/gameinfo/qtrnx/index.php"});
}

}  // namespace
}  // namespace velmora::testing
