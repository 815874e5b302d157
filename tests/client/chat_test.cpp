// The chat paths on the fake platform: Enter with its gate, the send button,
// private lines and Backspace, quick replies, and received lines.
#include "client/chat/chat.h"

#include "client/platform/timer_port.h"
#include "client_fixture.h"

namespace velmora::testing {
namespace {

using client::ControlRef;
using client::Key;
using client::KeyPress;

// The fixture logs in and seats two opponents. It names this player's seat and gives view 1 the
// voice set and sex used by the voice tests.
class ChatTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    launchAndLogIn();
    seatOpponents(2);  // alice sits at mask 2: Bob (view 1) at 4, Carol (view 2) at 1
    client->seating().info[0].nickname = "alice";
    client->seating().info[1].voiceSet1 = "std";
    client->seating().info[1].sex = 1;
    // sent0 is taken after setup, so the login and seating packets are never counted as chat.
    sent0 = written();
  }

  std::string& box() { return client->scene().main("Chat").caption; }
  std::vector<std::string>& historyLines() { return client->scene().control("Talk", "Text1").lines; }
  void type(const std::string& text) { client->onTextChanged({"MainForm", "Chat", 0}, text); }
  void press(Key key, int caret = -1) {
    KeyPress k;
    k.key = key;
    k.caret = caret;
    client->onKey({"MainForm", "Chat", 0}, k);
  }
  void click(std::string_view name, int index = 0, std::string_view form = "MainForm") {
    client->onLeftClick({form, name, index});
  }
  // Chat packets sent since the test began.
  std::vector<Packet> sentChat() {
    // Advancing 1000 ms lets the pump flush every queued packet before they are filtered.
    fake.advance(1000);  // the pump writes one packet a tick
    std::vector<Packet> out;
    for (std::size_t i = sent0; i < written(); ++i)
      if (fake.socket.packet(i).command() == 19) out.push_back(fake.socket.packet(i));
    return out;
  }
  static std::string textOf(const Packet& p) { return wire::readDoubleByteText(p, {16, 200}); }
  static Packet line(std::uint8_t sender, const std::string& text, std::uint8_t to = 0) {
    Packet p = serverPacket(19, 0, sender);
    // Byte 11 holds the addressee's seat mask. The tests expect 0 for a public line and 4 for Bob.
    p[11] = to;
    wire::writeText(p, {16, 200}, text);
    return p;
  }

  std::size_t sent0 = 0;
};

// The first Enter sends and empties the box. The second, 300 ms later, is dropped with a notice
// and the box is still emptied. After 800 ms more, a third line goes out. Sent text carries the
// sender's nickname and 说道：.
TEST_F(ChatTest, EnterSendsAPublicLineAndTheGateDropsASecondWithin800Ms) {
  type("hello");
  press(Key::Enter);
  EXPECT_EQ(box(), "");
  type("again");
  fake.advance(300);
  press(Key::Enter);
  EXPECT_EQ(historyLines().back(), "（发送消息太快！）");
  EXPECT_EQ(box(), "");
  fake.advance(800);
  type("later");
  press(Key::Enter);
  auto sent = sentChat();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(textOf(sent[0]), "alice说道： hello");
  EXPECT_EQ(sent[0].seat(), 2);
  EXPECT_EQ(sent[0][11], 0);
  EXPECT_EQ(textOf(sent[1]), "alice说道： later");
}

// The send button has no gate, so two lines with no time between them both go. The empty and
// all-space lines are dropped, leaving two packets.
TEST_F(ChatTest, SendButtonSkipsTheGateAndEmptyLinesAreNotSent) {
  for (const char* text : {"one", "two", "", "   "}) {
    type(text);
    click("AnNiu", 0);
  }
  auto sent = sentChat();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(textOf(sent[1]), "alice说道： two");
}

TEST_F(ChatTest, SpectatorsCannotChatWithEnter) {
  client->connection().launch.spectatorMode = true;
  type("hi");
  press(Key::Enter);
  EXPECT_TRUE(sentChat().empty());
}

// The avatar prefix stays in the box only. The sent text carries just the words, with Bob's mask 4
// in byte 11, and the prefix is cleared once the line is sent.
TEST_F(ChatTest, AvatarClickMakesAPrivateLineForBothSendPaths) {
  type("psst");
  click("Tou", 1);
  EXPECT_EQ(box(), "你对Bob说 ：psst");
  EXPECT_EQ(fake.window.focused, "Chat");
  press(Key::Enter);
  click("Tou", 2);  // a second click replaces the prefix, keeps the words
  type(box() + "x");
  click("Tou", 1);
  EXPECT_EQ(box(), "你对Bob说 ：x");
  click("AnNiu", 0);  // the send button keeps it private too
  auto sent = sentChat();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0][11], 4);
  EXPECT_EQ(textOf(sent[0]), "psst");
  EXPECT_EQ(sent[1][11], 4);
  EXPECT_EQ(textOf(sent[1]), "x");
  EXPECT_TRUE(client->chat().whisperPrefix.empty());
}

// A box holding only the prefix sends nothing. Without a confirmed login, an avatar click leaves
// the box untouched.
TEST_F(ChatTest, OnlyThePrefixIsNotSentAndAvatarsNeedALogin) {
  click("Tou", 2);
  press(Key::Enter);
  EXPECT_TRUE(sentChat().empty());
  client->connection().loginConfirmed = false;
  client->chat().whisperPrefix.clear();
  box().clear();
  click("Tou", 1);
  EXPECT_EQ(box(), "");
}

TEST_F(ChatTest, BackspaceIntoThePrefixCancelsThePrivateLineAndKeepsTheWords) {
  click("Tou", 1);
  type(box() + "hi");
  press(Key::Backspace, 9);  // caret after the last character: an ordinary Backspace
  type("你对Bob说 ：h");
  EXPECT_EQ(client->chat().whisperTarget, 4);
  EXPECT_EQ(box(), "你对Bob说 ：h");
  // The prefix 你对Bob说 ： is 8 characters long, so caret 8 sits right after it. The text change that
  // removes its last character drops the whole prefix and the whisper target together.
  press(Key::Backspace, 8);  // caret right after the prefix
  type("你对Bob说 h");
  EXPECT_EQ(box(), "h");
  EXPECT_TRUE(client->chat().whisperPrefix.empty());
  EXPECT_EQ(client->chat().whisperTarget, 0);
}

TEST_F(ChatTest, QuickRepliesSendThePhraseWithItsVoiceAndCloseTheDialog) {
  // The phrase file is read as an ini section, with num giving the count and keys 1..num giving
  // the phrases.
  fake.files.files["chat.txt"] = "[chat]\r\nnum=2\r\n1=GG\r\n2=good game\r\n";
  client->scene().form("Talk").visible = true;
  click("imgword1");
  EXPECT_TRUE(client->scene().form("huifu").visible);
  EXPECT_FALSE(client->scene().form("Talk").visible);
  EXPECT_EQ(client->scene().control("huifu", "List1").lines, (std::vector<std::string>{"GG", "good game"}));
  // Double-clicking index 1 sends good game and closes the dialog. Byte 9 stays 0 for a phrase
  // without voice.
  client->onListDoubleClick({"huifu", "List1", 0}, 1);
  EXPECT_FALSE(client->scene().form("huifu").visible);
  click("imgword2");
  EXPECT_TRUE(client->scene().control("huifu", "List2").visible);
  EXPECT_FALSE(client->scene().control("huifu", "List1").visible);
  click("imgword2");  // the same button again hides it
  EXPECT_FALSE(client->scene().form("huifu").visible);
  const auto& voices = client->scene().control("huifu", "List2").lines;
  for (int line : {0, 1, 2, 3, 4}) {
    click("imgword2");
    client->onListDoubleClick({"huifu", "List2", 0}, line);
  }
  client->onListDoubleClick({"huifu", "List2", 0}, 99);  // no such line
  auto sent = sentChat();
  ASSERT_EQ(sent.size(), 6u);
  EXPECT_EQ(textOf(sent[0]), "alice说道： good game");
  EXPECT_EQ(sent[0][9], 0);
  EXPECT_EQ(textOf(sent[1]), "alice说道： " + voices[0]);
  const int value1 = sent[2][15], value2 = sent[3][15];
  EXPECT_EQ((std::vector<int>{sent[1][9], sent[1][13], sent[1][15]}), (std::vector<int>{1, 'a', 0}));
  EXPECT_TRUE(value1 >= 1 && value1 <= 3) << value1;
  EXPECT_TRUE(value2 == 2 || value2 == 4 || value2 == 6) << value2;
  EXPECT_EQ(sent[4][15], 100);
  EXPECT_EQ((std::vector<int>{sent[5][9], sent[5][13], sent[5][15]}), (std::vector<int>{0, 'a', 0}));
}

// Without chat.txt the text list stays empty, while the voice list is still filled.
TEST_F(ChatTest, AMissingPhraseFileLeavesTheFirstListEmpty) {
  click("imgword1");
  EXPECT_TRUE(client->scene().control("huifu", "List1").lines.empty());
  EXPECT_FALSE(client->scene().control("huifu", "List2").lines.empty());
}

// Received lines are rewritten from this player's view. Our own name becomes 你, a whisper to mask
// 2 reads 对你, and our whisper to mask 1 names Carol. Sender 0 lines appear unchanged.
TEST_F(ChatTest, ReceivedLinesAreComposedForThisPlayer) {
  const struct {
    Packet packet;
    std::string shown;
  } cases[] = {
      {line(2, "alice说道： hi"), "你说道： hi"},
      {line(4, "Bob说道： hi"), "Bob说道： hi"},
      {line(4, "psst", 2), "Bob对你说道： psst"},
      {line(2, "psst", 1), "你对Carol说道： psst"},
      {line(0, "服务器将在五分钟后维护"), "服务器将在五分钟后维护"},
  };
  for (const auto& c : cases) {
    client->onServerPacket(c.packet);
    EXPECT_EQ(historyLines().back(), c.shown);
    // The table shows the line in row 1, or in row 0 when row 1 is empty.
    EXPECT_EQ(sysmsg(1).empty() ? sysmsg(0).back() : sysmsg(1).back(), c.shown);
  }
}

// A filtered word is removed from the sender's nickname, but a sender-0 line keeps it.
TEST_F(ChatTest, FilteredWordsGoEvenFromNicknamesButNotFromServerLines) {
  client->seating().info[1].nickname = "混蛋Bob";
  client->onServerPacket(line(4, "x", 2));
  EXPECT_EQ(historyLines().back(), "Bob对你说道： x");
  client->onServerPacket(line(0, "混蛋"));
  EXPECT_EQ(historyLines().back(), "混蛋");
}

// The table keeps only the two newest lines, one per row. A 60-character line is cut to 45 on the
// table. In the history it splits into 45 characters and then a space plus the other 15.
TEST_F(ChatTest, TheTableShowsTheTwoNewestLinesCutTo45Characters) {
  sysmsg(0).clear();
  sysmsg(1).clear();
  const std::string longLine(60, 'x');
  for (const char* t : {"first", "second", "third"}) client->onServerPacket(line(0, t));
  EXPECT_EQ(sysmsg(0), (std::vector<std::string>{"second"}));
  EXPECT_EQ(sysmsg(1), (std::vector<std::string>{"third"}));
  client->onServerPacket(line(0, longLine));
  EXPECT_EQ(sysmsg(1).back(), std::string(45, 'x'));
  EXPECT_EQ(historyLines().end()[-2], std::string(45, 'x'));
  EXPECT_EQ(historyLines().back(), " " + std::string(15, 'x'));
}

// The newline and ESC each show as a space, giving B  [H. The lead byte 0xB0 at the end has no
// trailing byte, and it must not end the client.
TEST_F(ChatTest, ControlBytesAndBrokenCharactersNeverReachTheScreenAsSuch) {
  Packet p = serverPacket(19, 0, 4);
  const std::uint8_t bytes[] = {'B', '\n', 0x1B, '[', 'H', 0xFF, 0x30, 0xB0};  // a lead byte cut by the end
  std::copy(std::begin(bytes), std::end(bytes), p.bytes.begin() + 16);
  client->onServerPacket(p);
  const std::string& shown = historyLines().back();
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  EXPECT_EQ(shown.find('\x1b'), std::string::npos);
  EXPECT_EQ(shown.rfind("B  [H", 0), 0u);
  EXPECT_FALSE(client->ended());
}

// An opponent's voice phrase stops the playing sound and plays a file chosen by Bob's voice set,
// byte 13 and byte 15. It also starts 8 blinks, which are done within 4000 ms.
TEST_F(ChatTest, AnOpponentsVoicePhraseStopsTheLoopAndPlaysInTheirVoiceAndTheButtonBlinks) {
  fake.sound.log.clear();
  Packet p = line(4, "Bob说道： 快点");
  p[9] = 1;
  p[13] = 'a';
  p[15] = 2;
  client->onServerPacket(p);
  EXPECT_EQ(fake.sound.log, (std::vector<std::string>{"stop", "play ../common/pkwvz/vstd10a2.wav", "gain 0"}));
  EXPECT_EQ(client->chat().blinkCount, 8);
  fake.advance(4000);
  EXPECT_EQ(client->chat().blinkCount, 0);

  fake.sound.log.clear();
  p[13] = '/';  // not a letter: no file name is made of it
  client->onServerPacket(p);
  Packet own = line(2, "alice说道： 快点");
  own[9] = 1;
  own[13] = 'a';
  client->onServerPacket(own);  // our own phrase is not spoken again
  // Neither the non-letter phrase nor our own phrase reached the sound port.
  EXPECT_TRUE(fake.sound.log.empty());
}

// The history button opens the Talk form 66% down and 30% across the main form. Label1 closes it,
// and Alt+C in its text box closes it again after Lbchat reopens it.
TEST_F(ChatTest, HistoryOpensAtItsPlaceAndClosesByLabelOrAltC) {
  click("AnNiu", 1);
  const auto& talk = client->scene().form("Talk");
  const auto& main = client->scene().form("MainForm");
  EXPECT_TRUE(talk.visible);
  EXPECT_DOUBLE_EQ(talk.top, main.top + main.height * 0.66);
  EXPECT_DOUBLE_EQ(talk.left, main.left + main.width * 0.30);
  click("Label1", 0, "Talk");
  EXPECT_FALSE(talk.visible);
  click("Lbchat");
  KeyPress altC;
  altC.key = Key::Character;
  altC.character = U'c';
  altC.alt = true;
  client->onKey({"Talk", "Text1", 0}, altC);
  EXPECT_FALSE(talk.visible);
}

TEST_F(ChatTest, AltCOnTheTableOpensTheHistoryInTheMiddleAndAltCInItClosesIt) {
  const auto& talk = client->scene().form("Talk");
  const auto& main = client->scene().form("MainForm");
  KeyPress altC;
  altC.key = Key::Character;
  altC.character = U'C';
  altC.alt = true;
  // Only on the table: in the chat box Alt+C is the box's own.
  client->onKey({"MainForm", "Chat", 0}, altC);
  EXPECT_FALSE(talk.visible);
  client->onKey({"MainForm", "Pic1", 0}, altC);
  ASSERT_TRUE(talk.visible);
  EXPECT_TRUE(talk.topmost);
  // Opened by Alt+C, the form is centred on the main form and kept topmost.
  EXPECT_DOUBLE_EQ(talk.left + talk.width / 2, main.left + main.width / 2);
  EXPECT_DOUBLE_EQ(talk.top + talk.height / 2, main.top + main.height / 2);
  // C without Alt on the table does not open it, and a dialog's key that
  // names no control (the list has the keyboard) closes it.
  client->onKey({"Talk", "", 0}, altC);
  EXPECT_FALSE(talk.visible);
  altC.alt = false;
  client->onKey({"MainForm", "Pic1", 0}, altC);
  EXPECT_FALSE(talk.visible);
}

// Any key in the chat box clears a history longer than 100 lines. Exactly 100 lines are kept.
TEST_F(ChatTest, AKeyInTheChatBoxEmptiesAHistoryOfMoreThan100Lines) {
  historyLines().assign(101, "x");
  press(Key::Character);
  EXPECT_TRUE(historyLines().empty());
  historyLines().assign(100, "x");
  press(Key::Character);
  EXPECT_EQ(historyLines().size(), 100u);
}

}  // namespace
}  // namespace velmora::testing
