// orsetta's window, lobby link, seat request and launch, driven through real
// sockets: a local socket for the link, a loopback HTTP lobby API, and a
// stand-in table client that records how it was started.

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>

#include <sys/stat.h>

#include <csignal>

#include "lobby/saved_passwords.h"
#include "lobby/table_panel.h"
#include "orsetta_fixture.h"

namespace velmora::lobby {
namespace {

// Exact comparison of the title. The fixture never sets the title itself, so the value comes from
// LobbyWindow as constructed; any change to that title fails this test.
TEST_F(Orsetta, HasTheCaptionTheTableLooksFor) {
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Orsetta"));
}

// Each TEST_F gets a fresh fixture: a new temporary directory, link socket and window. The reply
// frame is read before the window state is checked. QTest::qWaitFor spins the event loop while it
// waits, so the window has handled the command by the time the reply arrives.
TEST_F(Orsetta, MinimisesAndRestoresOnSystemCommandsAndRepliesWhenDone) {
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());

  // Frame fields in order: kind, message, then two parameters. A Send must come back as a Reply
  // with the same message and parameters.
  table.Write({FrameKind::Send, kSysCommand, kSysMinimise, 0});
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Reply, kSysCommand, kSysMinimise, 0}));
  EXPECT_TRUE(window_.isMinimized());

  table.Write({FrameKind::Send, kSysCommand, kSysRestore, 0});
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Reply, kSysCommand, kSysRestore, 0}));
  EXPECT_FALSE(window_.isMinimized());

  // A send we have no meaning for is still answered, and changes nothing.
  table.Write({FrameKind::Send, kSysCommand, 0xF030, 0});
  // The unknown parameter is echoed back unchanged in the Reply. The test then checks that the
  // window did not change state.
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Reply, kSysCommand, 0xF030, 0}));
  EXPECT_FALSE(window_.isMinimized());
}

// Matches on "(number)" inside the button text, not the bare number. The parentheses let "22" find
// the button labelled "(22)" without also matching a button whose text contains "(1127)". Returns
// the first match, or nullptr if none matches.
QPushButton* PostButton(LobbyWindow& window, const QString& number) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text().contains(QStringLiteral("(%1)").arg(number))) return button;
  }
  return nullptr;
}

// The post button's enabled state follows the number of table connections: it is disabled with
// none and enabled once at least one table is connected.
TEST_F(Orsetta, ListsPostedMessagesAndPostsOursToEveryTableConnection) {
  QPushButton* roundQuery = PostButton(window_, QStringLiteral("1125"));
  ASSERT_NE(roundQuery, nullptr);
  EXPECT_FALSE(roundQuery->isEnabled());  // nobody to post to yet

  FakeTable first(socketPath());
  FakeTable second(socketPath());
  ASSERT_TRUE(first.ok() && second.ok());
  // FakeTable::ok() only means the client side connected. The server accepts connections in the
  // event loop, so the test waits until both are counted before posting.
  ASSERT_TRUE(QTest::qWaitFor([this] { return link_.connectionCount() == 2; }, kWaitMs));

  first.Write({FrameKind::Post, kMsgLoggedIn, 0, 0});
  second.Write({FrameKind::Post, kMsgRoundDealt, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.receivedMessages().size() == 2; }, kWaitMs));
  EXPECT_TRUE(window_.receivedMessages()[0].contains(QStringLiteral("771  login sent")));
  EXPECT_TRUE(window_.receivedMessages()[1].contains(QStringLiteral("1127  a round was dealt")));

  ASSERT_TRUE(roundQuery->isEnabled());
  QTest::mouseClick(roundQuery, Qt::LeftButton);
  // One click sends the same Post frame to every connected table, not just the last one that
  // spoke.
  for (FakeTable* table : {&first, &second}) {
    EXPECT_EQ(table->Read(), (LinkFrame{FrameKind::Post, kMsgRoundQuery, 0, 0}));
  }
}

// Exactly one frame's worth of bytes (FakeTable::Write also sends 16). The window therefore sees a
// complete frame it must reject, rather than a partial one it would wait on. It is expected to
// close the connection and list nothing.
TEST_F(Orsetta, DropsAConnectionThatSpeaksSomethingElse) {
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  table.socket().write(QByteArray(16, '\x7f'));
  table.socket().flush();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return table.socket().state() == QLocalSocket::UnconnectedState; }, kWaitMs));
  EXPECT_TRUE(window_.receivedMessages().isEmpty());
}

// link_ from SetUp already listens on socketPath(). A second server on that path must fail with an
// error mentioning "already".
TEST_F(Orsetta, RefusesASecondLobbyButTakesOverAStaleSocket) {
  LinkServer second;
  QString error;
  EXPECT_FALSE(second.Listen(socketPath(), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("already")));

  const QString stalePath = dir_.filePath(QStringLiteral("stale"));
  // The temporary QFile creates an empty file and closes it at the end of the statement. The path
  // then exists with no listener behind it, and Listen is expected to take it over.
  QFile(stalePath).open(QIODevice::WriteOnly);  // a leftover file, nobody listening
  EXPECT_TRUE(second.Listen(stalePath, &error)) << error.toStdString();
}

// The fake client records its argument count, its first argument and VELMORA_LOBBY_SOCKET, one per
// line. Only the first three lines are checked here.
TEST_F(Orsetta, StartAsksForASeatAndStartsTheTableWithTheTenFields) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"Table 1",)"
                        R"("code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("alice"));
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });

  // Start is asynchronous: it sends the seat request and returns at once. The finished flag is set
  // only when the fake client exits, which it does immediately because it was written without
  // stays.
  window_.Start();
  EXPECT_FALSE(window_.startEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();

  // Exact body, key order included: account, then the password set in SetUp.
  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1"})");
  QFile record(recordPath());
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(record.readAll()).split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("1"));
  // Fields are joined by '$': account, seat code, host, port and caption come from the answer,
  // followed by constant fields. The last field is empty when taking a seat and holds the seat
  // number when watching (see the watch test).
  EXPECT_EQ(lines[1], QStringLiteral("alice$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$Table 1$0$$0$$$"));
  // The launcher passes the link path through the environment, not as an argument.
  EXPECT_EQ(lines[2], socketPath());
  EXPECT_TRUE(window_.startEnabled());  // the table ended: the player may start again
  // The seat code from the answer must not appear in the visible status text.
  EXPECT_FALSE(window_.status().contains(QStringLiteral("Zx81kq0PLmn4Rt7w")));
}

// The stays variant ends with exec sleep 30, so the client keeps running as a real one would.
// launches() divides the record's newline count by kLinesPerLaunch. For example, 12 newlines / 6 =
// 2 starts; the integer division counts only completed starts.
TEST_F(Orsetta, AfterTheTableLeftStartReplacesTheIdleClientWithAFreshSeat) {
  WriteFakeVelmora(/*stays=*/true);
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("carol"));
  auto launches = [this] {
    QFile record(recordPath());
    return record.open(QIODevice::ReadOnly) ? record.readAll().count('\n') / kLinesPerLaunch : 0;
  };

  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launches() == 1; }, kWaitMs));
  // The pid is kept so the test can later prove the same process survived the round and was
  // replaced afterwards.
  const qint64 firstPid = launcher_.pid();
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  table.Write({FrameKind::Post, kMsgLoggedIn, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.receivedMessages().size() == 1; }, kWaitMs));

  // Start while the table plays asks it to leave; during a round it stays.
  ASSERT_TRUE(window_.startEnabled());
  window_.Start();
  // Start with a table already connected does not launch. It first posts kMsgLoggedIn to the table
  // and waits for its answer, which is why Start is disabled right after.
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Post, kMsgLoggedIn, 0, 0}));
  EXPECT_FALSE(window_.startEnabled()) << "waiting for the table's answer";
  // A kMsgRoundQuery answer means the table is in a round. Start is re-enabled, the status says
  // so, and no second client is launched.
  table.Write({FrameKind::Post, kMsgRoundQuery, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([this] { return window_.startEnabled(); }, kWaitMs));
  EXPECT_TRUE(window_.status().contains(QStringLiteral("playing a round"))) << window_.status().toStdString();
  EXPECT_EQ(launches(), 1);
  EXPECT_EQ(launcher_.pid(), firstPid);

  // After the round it leaves, and the fresh seat replaces it.
  window_.Start();
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Post, kMsgLoggedIn, 0, 0}));
  // A kMsgLeft answer lets the pending fresh seat be launched. That launch is the second start in
  // the record.
  table.Write({FrameKind::Post, kMsgLeft, 0, 0});
  ASSERT_TRUE(QTest::qWaitFor([&] { return launches() == 2; }, kWaitMs));
  EXPECT_TRUE(launcher_.running());
  EXPECT_NE(launcher_.pid(), firstPid);
  // kill with signal 0 sends nothing and only checks the pid. A nonzero result means the first
  // client can no longer be signalled, so the launcher ended it.
  EXPECT_NE(::kill(static_cast<pid_t>(firstPid), 0), 0) << "the idle client was left running";
}

TEST_F(Orsetta, ASeatThatCannotBeUsedIsReportedAndNothingStarts) {
  WriteFakeVelmora();
  struct Case {
    int status;
    const char* body;
    const char* shown;
  };
  // Each case gets its own server on a new port; the server is stopped and joined at the end of
  // the iteration. The cases are: a port above 65535, an answer without a port, a body that is not
  // JSON, and an HTTP error.
  const Case cases[] = {
      {200, R"({"host":"127.0.0.1","port":70000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})",
       "game port 0 is outside"},
      {200, R"({"host":"127.0.0.1","caption":"T","code":"Zx81kq0PLmn4Rt7w"})", "not a seat"},
      {200, "not json", "not a seat"},
      {500, R"({"error":"database is locked"})", "HTTP 500"},
  };
  for (const Case& c : cases) {
    FakeLobbyApi api(c.status, c.body);
    window_.SetApiAddress(api.address());
    window_.SetAccount(QStringLiteral("bob"));
    window_.Start();
    // Start being enabled again is the only sign the request finished. A failure here prints the
    // body of the case that hung.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.startEnabled(); }, kWaitMs)) << c.body;
    EXPECT_TRUE(window_.status().contains(QString::fromLatin1(c.shown)))
        << c.body << " -> " << window_.status().toStdString();
    EXPECT_FALSE(window_.status().contains(QStringLiteral("Zx81kq0PLmn4Rt7w")));
  }
  // The record file is created only by a fake client start. Its absence proves that none of the
  // four cases launched anything.
  EXPECT_FALSE(QFile::exists(recordPath()));
}

// With an empty password, Start returns at once: Start stays enabled, the status asks for a
// password, and no seat or watch request is recorded.
TEST_F(Orsetta, AsksForThePasswordAndRemembersItOnlyWhenTold) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("dora"));
  window_.SetPassword(QString());
  window_.Start();
  EXPECT_TRUE(window_.startEnabled());
  EXPECT_TRUE(window_.status().contains(QStringLiteral("password"))) << window_.status().toStdString();
  EXPECT_TRUE(api.lastRequest().empty()) << "nothing is asked without a password";

  // Saved passwords are looked up by lobby address and account, as the Find calls show. The file
  // sits under the test's temporary directory.
  SavedPasswords saved(dir_.filePath(QStringLiteral("config/orsetta/passwords")).toStdString());
  window_.SetSavedPasswords(&saved);
  // lastRequest stays filled after the first seat, so later calls rely on Start being disabled
  // during the request (as checked in the first launch test). Start becoming enabled again then
  // marks the request's completion.
  auto seatOnce = [&] {
    window_.Start();
    return QTest::qWaitFor([&] { return !api.lastRequest().empty() && window_.startEnabled(); }, kWaitMs);
  };
  window_.SetPassword(QStringLiteral("typed once"));
  ASSERT_TRUE(seatOnce());
  EXPECT_FALSE(saved.Find(api.address().toStdString(), "dora")) << "not remembered unless asked";

  window_.SetRememberPassword(true);
  ASSERT_TRUE(seatOnce());
  EXPECT_EQ(saved.Find(api.address().toStdString(), "dora"), "typed once");
  struct stat info {};
  ASSERT_EQ(::stat(saved.path().c_str(), &info), 0);
  // Only the permission bits are compared, so the saved file must be 0600 exactly, with no group
  // or other access.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "only the user may read the saved passwords";

  // Next time the remembered password is used without typing it.
  window_.SetPassword(QString());
  ASSERT_TRUE(seatOnce());
  // The empty typed password is replaced by the saved one for this address and account before the
  // request is built.
  EXPECT_EQ(api.lastRequest(), R"({"account":"dora","password":"typed once"})");
}

TEST_F(Orsetta, AWrongPasswordShowsTheServersReason) {
  FakeLobbyApi api(403, R"({"error":"wrong password"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("erin"));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.startEnabled(); }, kWaitMs));
  // Exact equality with a fixed sentence. The server's own error text, "wrong password", is not
  // what is shown.
  EXPECT_EQ(window_.status(), QStringLiteral("Wrong account or password.")) << window_.status().toStdString();
}

// '$' is the character that separates the launch fields. No API address is set, so the refusal
// must happen inside Start before any request, leaving Start enabled at once.
TEST_F(Orsetta, RefusesAnAccountNameBeforeAskingTheServer) {
  window_.SetAccount(QStringLiteral("a$b"));
  window_.Start();
  EXPECT_TRUE(window_.startEnabled());
  EXPECT_TRUE(window_.status().contains(QStringLiteral("account name")));
}

// Exact text match, unlike PostButton's substring match on the number.
QPushButton* ButtonNamed(QWidget& window, const QString& text) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}


// Three tables, one for each calling value, and no "server" or bot-level keys. The first is full
// with a round running; the other two have free seats.
constexpr const char* kThreeTables =
    R"({"tables":[{"table":0,"calling":"call","humans":1,"bots":2,"free":0,"round":true},)"
    R"({"table":1,"calling":"bid","humans":0,"bots":0,"free":3,"round":false},)"
    R"({"table":2,"calling":"grab","humans":1,"bots":0,"free":2,"round":false}]})";

TEST_F(Orsetta, ListsTheServersTablesAndSitsAtTheChosenOne) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})",
                   kThreeTables);
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("alice"));
  TablePanel& panel = window_.tablePanel();
  window_.RefreshTables();
  // Waits on the parsed list, not the grid. On timeout, the panel's note explains why the list is
  // empty.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.tables().size() == 3; }, kWaitMs)) << panel.note().toStdString();

  auto* grid = window_.findChild<QTableWidget*>(QStringLiteral("tables"));
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rowCount(), 3);
  // Each row's calling key is shown as a label: call, bid and grab map to these texts in row
  // order.
  const QStringList callings{QStringLiteral("Call the landlord"), QStringLiteral("Score bidding"),
                             QStringLiteral("Blind grab and doubling")};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(grid->item(row, 0)->text(), QString::number(row));
    EXPECT_EQ(grid->item(row, 1)->text(), callings[row]);
  }
  // Column 3 is built from humans, bots and free. Free 0 gives "no seat free"; free 2 gives "free
  // seats: 2".
  EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("players: 1, bots: 2; no seat free"));
  EXPECT_EQ(grid->item(2, 3)->text(), QStringLiteral("players: 1, bots: 0; free seats: 2"));
  EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("round running"));
  EXPECT_EQ(grid->item(1, 4)->text(), QStringLiteral("waiting for players"));
  EXPECT_TRUE(grid->isColumnHidden(2)) << "a server that names no bot level gets no level column";

  QPushButton* sit = ButtonNamed(window_, QStringLiteral("Sit at this table"));
  ASSERT_NE(sit, nullptr);
  EXPECT_FALSE(sit->isEnabled()) << "nothing chosen yet";
  // Selecting a table is what enables Sit. Clicking then disables it until the seat request ends.
  panel.SelectTable(1);
  ASSERT_TRUE(sit->isEnabled());
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  QTest::mouseClick(sit, Qt::LeftButton);
  EXPECT_FALSE(sit->isEnabled()) << "one seat request at a time";
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  EXPECT_EQ(api.lastPath(), "/api/seat");
  // The chosen table number is added after the credentials. No "server" key is sent, because the
  // listed table has none.
  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1","table":1})");
  EXPECT_EQ(Recorded(recordPath()).value(1), QStringLiteral("alice$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$T$0$$0$$$"));
  // The table ended: the list is asked for again and the choice stays.
  EXPECT_TRUE(QTest::qWaitFor([&] { return api.tableRequests() >= 2; }, kWaitMs));
  EXPECT_EQ(panel.chosenTable(), 1);
}

TEST_F(Orsetta, ATableOfAnotherServerIsAskedForWithThatServersName) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})",
                   R"({"tables":[{"table":0,"calling":"call","humans":1,"bots":0,"free":2,"round":false,"server":"east"},)"
                   R"({"table":1,"calling":"bid","humans":1,"bots":0,"free":2,"round":false,"server":"west"}]})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("alice"));
  window_.RefreshTables();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.tablePanel().tables().size() == 2; }, kWaitMs));
  window_.tablePanel().SelectTable(1);
  EXPECT_EQ(window_.tablePanel().chosenServer(), QStringLiteral("west"));
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  QTest::mouseClick(ButtonNamed(window_, QStringLiteral("Sit at this table")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  // The chosen table's server name goes into the request, between the password and the table
  // number.
  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1","server":"west","table":1})");
}

TEST_F(Orsetta, WatchingAChosenTableStartsTheTableAsASpectatorOfTheGivenSeat) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w",)"
                        R"("table":2,"seat":4})",
                   kThreeTables);
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("carol"));
  window_.RefreshTables();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.tablePanel().tables().size() == 3; }, kWaitMs));
  window_.tablePanel().SelectTable(2);
  QPushButton* watch = ButtonNamed(window_, QStringLiteral("Watch this table"));
  ASSERT_TRUE(watch && watch->isEnabled());
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  QTest::mouseClick(watch, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  EXPECT_EQ(api.lastPath(), "/api/watch");
  EXPECT_EQ(api.lastRequest(), R"({"account":"carol","password":"pass-word-1","table":2})");
  // The seat number comes from the watch answer, not from the request. It fills the last launch
  // field, which a plain seat leaves empty.
  EXPECT_EQ(Recorded(recordPath()).value(1), QStringLiteral("carol$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$T$0$$0$$$4"));
}

TEST_F(Orsetta, AWatchAnswerWithoutAUsableSeatStartsNothing) {
  WriteFakeVelmora();
  // The three answers are: no seat key, a seat of 3, and a seat given as a string. Each must be
  // refused before anything is launched. The request is made by calling Watch(0) directly, without
  // a listed table.
  for (const char* seat : {R"()", R"(,"seat":3)", R"(,"seat":"2")"}) {
    FakeLobbyApi api(200, std::string(R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w")") +
                              seat + "}");
    window_.SetApiAddress(api.address());
    window_.SetAccount(QStringLiteral("carol"));
    window_.Watch(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.startEnabled(); }, kWaitMs)) << seat;
    EXPECT_TRUE(window_.status().contains(QStringLiteral("not a seat")) ||
                window_.status().contains(QStringLiteral("watched seat")))
        << seat << " -> " << window_.status().toStdString();
  }
  EXPECT_FALSE(QFile::exists(recordPath()));
}

// Each body must be refused as a whole, leaving the list empty with a note. The seat answer "{}"
// is never used, since no seat is asked for.
TEST_F(Orsetta, ATableListThatIsNotOneIsReportedNotShown) {
  for (const char* body : {R"({"tables":[{"table":0,"calling":"call","humans":3,"bots":2,"free":0,"round":true}]})",
                           R"({"tables":[{"table":-1,"calling":"call","humans":0,"bots":0,"free":3,"round":false}]})",
                           R"({"tables":[{"table":0,"calling":"call","humans":0,"bots":0,"free":3,"round":false,"server":5}]})",
                           R"({"tables":{}})", "not json"}) {
    FakeLobbyApi api(200, "{}", body);
    window_.SetApiAddress(api.address());
    bool refreshed = false;
    // The connection is removed at the end of each iteration. The lambda captures that iteration's
    // local flag by reference, and a later refresh must not write to it once it is gone.
    auto connection = QObject::connect(&window_.tablePanel(), &TablePanel::refreshed, [&] { refreshed = true; });
    window_.RefreshTables();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed; }, kWaitMs)) << body;
    QObject::disconnect(connection);
    EXPECT_TRUE(window_.tablePanel().tables().isEmpty()) << body;
    EXPECT_TRUE(window_.tablePanel().note().contains(QStringLiteral("not a table list"))) << body;
  }
}

// The table's 22 means "connecting" at every start and "refused" only after
// its login went out; after a refusal the player may start again.
TEST_F(Orsetta, LabelsTheTablesMessagesByWhatTheyMeanAndOffersStartAfterARefusal) {
  WriteFakeVelmora(/*stays=*/true);
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("dave"));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_.running(); }, kWaitMs));
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  // Returns the line added for this one frame. The label depends on what came before, so the same
  // message can read differently.
  auto post = [&](std::uint32_t message) {
    const auto before = window_.receivedMessages().size();
    table.Write({FrameKind::Post, message, 0, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window_.receivedMessages().size() == before + 1; }, kWaitMs));
    return window_.receivedMessages().value(before);
  };

  EXPECT_TRUE(post(kMsgConnect).endsWith(QStringLiteral("22  connecting to the server")));
  EXPECT_TRUE(post(kMsgLoggedIn).endsWith(QStringLiteral("771  login sent, waiting for the server")));
  // The first kMsgLoggedIn is read as "login sent"; the second, as the server's acceptance.
  EXPECT_TRUE(post(kMsgLoggedIn).endsWith(QStringLiteral("771  logged in: the server accepted the login")));

  // The player leaves; our "connect again" is refused by the server.
  QTest::mouseClick(PostButton(window_, QStringLiteral("1024")), Qt::LeftButton);
  QTest::mouseClick(PostButton(window_, QStringLiteral("22")), Qt::LeftButton);
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Post, kMsgLeft, 0, 0}));
  // The clicks post kMsgLeft and then kMsgConnect to the table, and they arrive in click order.
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Post, kMsgConnect, 0, 0}));
  EXPECT_TRUE(post(kMsgConnect).endsWith(QStringLiteral("22  connecting to the server")));
  EXPECT_TRUE(post(kMsgLoggedIn).endsWith(QStringLiteral("771  login sent, waiting for the server")));
  // A kMsgConnect arriving after the login went out is labelled a refusal instead of "connecting".
  EXPECT_TRUE(post(kMsgConnect).endsWith(QStringLiteral("22  the server refused the login")));

  // The refused client sits at no table: Start takes a fresh seat at once,
  // without asking it to leave.
  ASSERT_TRUE(window_.startEnabled());
  const qint64 refusedPid = launcher_.pid();
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_.running() && launcher_.pid() != refusedPid; }, kWaitMs))
      << window_.status().toStdString();
  // Checked without waiting. It only confirms that nothing, such as an ask to leave, had reached
  // the table by the time the new client was running.
  EXPECT_EQ(table.socket().bytesAvailable(), 0);
  const QStringList lines = window_.receivedMessages();
  // Only one of the three connect lines received is labelled "refused".
  EXPECT_EQ(lines.filter(QStringLiteral("refused")).size(), 1) << "only the refusal is labelled a refusal";
}

TEST_F(Orsetta, AsksForTheTablesAgainWhenTheTableLogsInAndWhenItLeaves) {
  WriteFakeVelmora(/*stays=*/true);
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})",
                   kThreeTables);
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("frank"));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_.running(); }, kWaitMs));
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  struct Step {
    std::uint32_t message;
    bool asksAgain;
  };
  // Connecting and the login written change no table; the server's
  // acceptance seats the player, and leaving frees the seat.
  const Step steps[] = {{kMsgConnect, false}, {kMsgLoggedIn, false}, {kMsgLoggedIn, true}, {kMsgLeft, true}};
  for (const Step& step : steps) {
    // The pause lets the table requests made at start finish, so before is a stable count.
    QTest::qWait(200);  // the asks of the start have been answered
    const int before = api.tableRequests();
    const auto received = window_.receivedMessages().size();
    table.Write({FrameKind::Post, step.message, 0, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.receivedMessages().size() == received + 1; }, kWaitMs));
    if (step.asksAgain)
      EXPECT_TRUE(QTest::qWaitFor([&] { return api.tableRequests() > before; }, kWaitMs)) << step.message;
    else
      EXPECT_FALSE(QTest::qWaitFor([&] { return api.tableRequests() > before; }, 300)) << step.message;
  }
}

TEST_F(Orsetta, RestoresItsWindowWhenTheTableClientEnds) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, R"({"host":"127.0.0.1","port":8000,"caption":"T","code":"Zx81kq0PLmn4Rt7w"})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("erin"));
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  window_.Start();
  // The window is minimised after Start, and the window is expected to restore itself once the
  // launcher reports that the client ended.
  window_.showMinimized();  // as the table leaves it while it plays
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isMinimized(); }, kWaitMs));
}

}  // namespace
}  // namespace velmora::lobby

int main(int argc, char** argv) {
  // Set before QApplication is built, so the widgets run without a display. QApplication also
  // strips Qt's own options from argv before Google Test parses the rest.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
