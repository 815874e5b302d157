// orsetta as a player meets it: signing in or creating an account, the
// player and the server's pages, refusals in words, choosing a table by
// protocol and level, "my rounds" with replay and save, the leaderboard, the
// lobby over https with a certificate authority of our own, and "connect
// again" when the table lost its connection.

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdlib>

#include "lobby/leaderboard_page.h"
#include "lobby/rounds_page.h"
#include "lobby/saved_passwords.h"
#include "lobby/table_panel.h"
#include "orsetta_fixture.h"

namespace velmora::lobby {
namespace {

// The /api/me answer; the player line is built from its nickname, coins, level, rounds and wins.
constexpr const char* kMe =
    R"({"account":"alice","nickname":"Alice","coins":1234,"level":3,"rounds":12,"wins":7})";
// Two rounds, newest first: a positive coins_delta is shown as "won", a negative one as "lost".
constexpr const char* kRounds =
    R"({"rounds":[{"id":42,"settled_at":1765600000,"protocol":"bid","role":"landlord","coins_delta":120,)"
    R"("others":["bob","bot-2"]},{"id":41,"settled_at":1765590000,"protocol":"grab","role":"farmer",)"
    R"("coins_delta":-60,"others":["bob","carol"]}]})";
// The record for round 42. The signed-in account is the second entry of seats, index 1, which is
// the --seat value expected when it is replayed.
constexpr const char* kRecord =
    R"({"id":42,"table":0,"protocol":"bid","landlord":1,"plays":[],"seats":[{"account":"bob"},{"account":"alice"},)"
    R"({"account":"bot-2"}]})";
constexpr const char* kLeaders = R"({"by":"wins","entries":[{"nickname":"Alice","value":7},{"nickname":"Bob","value":5}]})";

// Returns an empty string when no label is named "player", so the contains checks fail instead of
// dereferencing null.
QString PlayerLine(LobbyWindow& window) {
  auto* label = window.findChild<QLabel*>(QStringLiteral("player"));
  return label ? label->text() : QString();
}

// Asks the tab bar whether the page's tab is visible, rather than asking the widget itself.
bool TabShown(LobbyWindow& window, QWidget* page) { return window.tabs().isTabVisible(window.tabs().indexOf(page)); }

// Tests use window_, launcher_ and dir_, plus helpers such as WriteFakeVelmora, recordPath and
// socketPath, from the Orsetta base.
class LobbyPages : public Orsetta {
 protected:
  // No password is set here, yet every request body carries "pass-word-1", so the window already
  // holds that password when a test begins.
  void SignInTo(FakeLobbyApi& api) {
    window_.SetApiAddress(api.address());
    window_.SetAccount(QStringLiteral("alice"));
    window_.SignIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.signedIn(); }, kWaitMs)) << window_.status().toStdString();
  }
};

TEST_F(LobbyPages, SigningInShowsThePlayerTheirRoundsAndTheLeaderboard) {
  // The constructor's status and body answer the seat request. Answer adds a reply for one path,
  // and requestsTo returns what each path received.
  FakeLobbyApi api(200, kSeatAnswer);
  api.Answer("/api/me", 200, kMe);
  api.Answer("/api/rounds", 200, kRounds);
  api.Answer("/api/leaderboard", 200, kLeaders);
  SignInTo(api);
  // Sign-in posts the account and password as one JSON body, in this key order.
  EXPECT_EQ(api.requestsTo("/api/me").at(0).body, R"({"account":"alice","password":"pass-word-1"})");
  const QString line = PlayerLine(window_);
  for (const char* shown : {"Alice", "coins: 1234", "level: 3", "rounds: 12, won: 7"})
    EXPECT_TRUE(line.contains(QLatin1String(shown))) << shown << " in " << line.toStdString();

  RoundsPage& rounds = window_.roundsPage();
  // The rounds page loads by itself after sign-in, asking for at most 50 rounds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rounds.rounds().size() == 2; }, kWaitMs)) << rounds.note().toStdString();
  EXPECT_EQ(api.requestsTo("/api/rounds").at(0).body, R"({"account":"alice","limit":50,"password":"pass-word-1"})");
  auto* grid = rounds.findChild<QTableWidget*>(QStringLiteral("rounds"));
  ASSERT_TRUE(grid && grid->rowCount() == 2);
  // Columns 1 to 4 hold the protocol, role, result and the other players; protocol "bid" is shown
  // as "Score bidding".
  const QStringList first{grid->item(0, 1)->text(), grid->item(0, 2)->text(), grid->item(0, 3)->text(),
                          grid->item(0, 4)->text()};
  EXPECT_EQ(first, (QStringList{"Score bidding", "Landlord", "won 120 coins", "bob, bot-2"}));
  EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("lost 60 coins"));
  EXPECT_TRUE(TabShown(window_, &rounds));

  LeaderboardPage& leaders = window_.leaderboardPage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !leaders.entries().isEmpty(); }, kWaitMs));
  // The first leaderboard request uses by=coins, days=0 and limit=50.
  EXPECT_EQ(api.requestsTo("/api/leaderboard").at(0).path, "/api/leaderboard?by=coins&days=0&limit=50");
  leaders.ShowBy(QStringLiteral("wins"));
  // ShowBy sends a new request. The count of requests is awaited first, then shownBy is polled,
  // leaving the page free to switch only once the answer is in.
  ASSERT_TRUE(QTest::qWaitFor([&] { return api.requestsTo("/api/leaderboard").size() == 2; }, kWaitMs));
  EXPECT_EQ(api.requestsTo("/api/leaderboard").back().path, "/api/leaderboard?by=wins&days=0&limit=50");
  ASSERT_TRUE(QTest::qWaitFor([&] { return leaders.shownBy() == QStringLiteral("wins"); }, kWaitMs));
  ASSERT_EQ(leaders.entries().size(), 2);
  EXPECT_EQ(leaders.entries()[0].nickname, QStringLiteral("Alice"));
  EXPECT_EQ(leaders.entries()[0].value, 7);

  // Two choices made while a question is out: the last of each is asked for, once answered.
  leaders.ShowBy(QStringLiteral("rounds"));
  // Three choices are made quickly: days 30 replaces days 7, and the last request carries both
  // by=rounds and days=30.
  leaders.ShowDays(7);
  leaders.ShowDays(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return leaders.shownBy() == QStringLiteral("rounds") && leaders.shownDays() == 30; },
                              kWaitMs));
  EXPECT_EQ(api.requestsTo("/api/leaderboard").back().path, "/api/leaderboard?by=rounds&days=30&limit=50");
  auto* leaderGrid = leaders.findChild<QTableWidget*>(QStringLiteral("leaderboard"));
  ASSERT_TRUE(leaderGrid && leaderGrid->rowCount() == 2);
  // The value column's header follows the chosen ordering: "Rounds played" for rounds.
  EXPECT_EQ(leaderGrid->horizontalHeaderItem(2)->text(), QStringLiteral("Rounds played"));
}

TEST_F(LobbyPages, OlderRoundsAreAskedForFromBeforeTheLastOneShown) {
  FakeLobbyApi api(200, kSeatAnswer);
  api.Answer("/api/me", 200, kMe);
  // A full page of 50, the oldest given up: the server may have more.
  QString page;
  // Builds ids 150 down to 101. A comma goes before every entry but the first, and only id 101
  // gets "abandoned":true.
  for (int id = 150; id > 100; --id)
    page += QStringLiteral(R"(%1{"id":%2,"settled_at":1765600000,"protocol":"call","role":"farmer","coins_delta":0,)"
                           R"("others":["bob","carol"]%3})")
                .arg(page.isEmpty() ? "" : ",")
                .arg(id)
                .arg(id == 101 ? R"(,"abandoned":true)" : "");
  api.Answer("/api/rounds", 200, QStringLiteral(R"({"rounds":[%1]})").arg(page).toStdString());
  SignInTo(api);
  RoundsPage& rounds = window_.roundsPage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rounds.rounds().size() == 50 && !rounds.busy(); }, kWaitMs));
  auto* grid = rounds.findChild<QTableWidget*>(QStringLiteral("rounds"));
  // A coins_delta of 0 shows as "even"; on row 49 the abandoned flag is shown in place of the
  // result.
  EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("even"));
  EXPECT_EQ(grid->item(49, 3)->text(), QStringLiteral("abandoned"));
  QPushButton* older = nullptr;
  // The button is found by its text among all the page's buttons; if several match, the last one
  // wins.
  for (auto* button : rounds.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Older rounds")) older = button;
  ASSERT_TRUE(older && older->isEnabled());
  older->click();
  // The same 50 rounds are answered again and the list grows to 100, so older rounds are added to
  // the list, not put in its place, and repeated ids are kept.
  ASSERT_TRUE(QTest::qWaitFor([&] { return rounds.rounds().size() == 100; }, kWaitMs)) << rounds.note().toStdString();
  // "before" carries the id of the oldest row shown, 101.
  EXPECT_EQ(api.requestsTo("/api/rounds").back().body,
            R"({"account":"alice","before":101,"limit":50,"password":"pass-word-1"})");
}

TEST_F(LobbyPages, AServerWithoutThePlayerRoundsOrLeaderboardStillSeatsThePlayer) {
  WriteFakeVelmora();
  // WriteFakeVelmora is called in each test here that expects the launcher to run a table or a
  // replay.
  FakeLobbyApi api(200, kSeatAnswer);  // every other page answers 404
  SignInTo(api);
  // Without an /api/me answer, the player line still shows the account name that was typed.
  EXPECT_TRUE(PlayerLine(window_).contains(QStringLiteral("alice")));
  EXPECT_TRUE(window_.status().contains(QStringLiteral("checked when you sit down"))) << window_.status().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return !TabShown(window_, &window_.roundsPage()) && !TabShown(window_, &window_.leaderboardPage());
  }, kWaitMs));
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  // The seat request has the same body as sign-in when no table is chosen: account and password
  // only.
  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1"})");
}

TEST_F(LobbyPages, EveryRefusalIsShownInWords) {
  enum class Action { SignIn, Create, Seat };
  struct Case {
    Action action;
    const char* path;
    int status;
    const char* error;
    const char* retryAfter;
    const char* shown;
  };
  // Each row answers one path with {"error": ...} and an optional Retry-After, then looks for the
  // shown wording. A 503 with 300 gives "about 5 minutes" (300 / 60), and an unknown status such
  // as 418 falls back to the HTTP code followed by the server's error text.
  const Case cases[] = {
      {Action::SignIn, "/api/me", 403, "wrong account or password", "", "Wrong account or password."},
      {Action::SignIn, "/api/me", 429, "too many wrong passwords; try again later", "", "Too many attempts"},
      {Action::SignIn, "/api/me", 503, "server busy", "", "The server is busy"},
      {Action::SignIn, "/api/me", 503, "going down", "300", "going down for maintenance; try again in about 5 minutes"},
      {Action::Create, "/api/account", 409, "account exists", "", "That account name is taken"},
      {Action::Create, "/api/account", 429, "too many new accounts", "", "Too many new accounts"},
      {Action::Create, "/api/account", 400, "a password of 8..128 bytes is needed", "", "8 to 128 characters"},
      {Action::Seat, "/api/seat", 403, "not enough coins to sit at table 2", "", "not have enough coins"},
      {Action::Seat, "/api/seat", 409, "a round is running at table 1; sit down after it", "", "sit down after it"},
      {Action::Seat, "/api/seat", 409, "table 1 has no free seat", "", "no free seat"},
      {Action::Seat, "/api/seat", 418, "teapot", "", "The server refused (HTTP 418): teapot"},
  };
  for (const Case& c : cases) {
    FakeLobbyApi api(200, kSeatAnswer);
    api.Answer(c.path, c.status, std::string(R"({"error":")") + c.error + "\"}", c.retryAfter);
    window_.SetApiAddress(api.address());
    window_.SetAccount(QStringLiteral("erin"));
    switch (c.action) {
      case Action::SignIn: window_.SignIn(); break;
      case Action::Create: window_.CreateAccount(); break;
      case Action::Seat: window_.Start(); break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.status().contains(QLatin1String(c.shown)); }, kWaitMs))
        << c.path << " " << c.status << " -> " << window_.status().toStdString();
    // No refusal leaves the window signed in, a refused seat included.
    EXPECT_FALSE(window_.signedIn()) << c.path << " " << c.status;
  }
}

TEST_F(LobbyPages, CreatingAnAccountSignsInAndRemembersTheServer) {
  FakeLobbyApi api(200, kSeatAnswer);
  api.Answer("/api/account", 201, R"({"account":"newbie"})");
  api.Answer("/api/me", 200, R"({"account":"newbie","nickname":"newbie","coins":1000,"level":1,"rounds":0,"wins":0})");
  // Preferences and saved passwords live in separate files under dir_.
  const QString preferences = dir_.filePath(QStringLiteral("config/velmora/orsetta.conf"));
  window_.SetPreferencesFile(preferences);
  SavedPasswords saved(dir_.filePath(QStringLiteral("config/velmora/passwords")).toStdString());
  window_.SetSavedPasswords(&saved);
  window_.SetRememberPassword(true);
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("newbie"));
  window_.CreateAccount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.signedIn(); }, kWaitMs)) << window_.status().toStdString();
  EXPECT_EQ(api.requestsTo("/api/account").at(0).body, R"({"account":"newbie","password":"pass-word-1"})");
  EXPECT_TRUE(PlayerLine(window_).contains(QStringLiteral("coins: 1000")));
  // The saved password is looked up by the server's address together with the account.
  EXPECT_EQ(saved.Find(api.address().toStdString(), "newbie"), "pass-word-1");
  QFile file(preferences);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("server=") + api.address())) << text.toStdString();
  // The preferences keep server= with the address; the password is found only in SavedPasswords.
  EXPECT_FALSE(text.contains(QStringLiteral("pass-word-1"))) << "the server's address and account only";
}

TEST_F(LobbyPages, PlayPicksTheFirstOpenTableOfTheChosenProtocolAndLevel) {
  WriteFakeVelmora();
  // The third argument answers the table list: table 0 is bid and easy, table 1 is bid and hard
  // but full with a round running, table 2 is call and hard, and table 3 is bid and hard with
  // three free seats.
  FakeLobbyApi api(
      200, kSeatAnswer,
      R"({"tables":[{"table":0,"calling":"bid","humans":0,"bots":0,"free":3,"round":false,"bot_level":"easy"},)"
      R"({"table":1,"calling":"bid","humans":1,"bots":2,"free":0,"round":true,"bot_level":"hard"},)"
      R"({"table":2,"calling":"call","humans":0,"bots":0,"free":3,"round":false,"bot_level":"hard"},)"
      R"({"table":3,"calling":"bid","humans":0,"bots":0,"free":3,"round":false,"bot_level":"hard"}]})");
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("alice"));
  TablePanel& panel = window_.tablePanel();
  window_.RefreshTables();
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.tables().size() == 4; }, kWaitMs)) << panel.note().toStdString();
  auto* grid = panel.findChild<QTableWidget*>(QStringLiteral("tables"));
  EXPECT_FALSE(grid->isColumnHidden(2));
  // The bot level column is visible, and "easy" is shown capitalised.
  EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("Easy"));

  // Filtering on bid and hard hides table 0, which is easy, and table 2, which is call; tables 1
  // and 3 stay visible.
  panel.SetFilter(QStringLiteral("bid"), QStringLiteral("hard"));
  EXPECT_TRUE(grid->isRowHidden(0) && grid->isRowHidden(2));
  EXPECT_FALSE(grid->isRowHidden(1) || grid->isRowHidden(3));
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  // Start picks table 3, not table 1, because table 1 has no free seat, even though it is the
  // first visible row.
  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1","table":3})");

  // No table offers grab, so Start refuses in words without asking the server.
  panel.SetFilter(QStringLiteral("grab"), QString());
  const auto asked = api.requestsTo("/api/seat").size();
  window_.Start();
  EXPECT_TRUE(window_.status().contains(QStringLiteral("No table of that protocol and level"))) << window_.status().toStdString();
  // The 100 ms pause leaves time for any request to arrive before the count is compared.
  QTest::qWait(100);
  EXPECT_EQ(api.requestsTo("/api/seat").size(), asked);
}

TEST_F(LobbyPages, AChosenRoundIsReplayedFromATemporaryFileAndSavedAsJson) {
  WriteFakeVelmora();
  FakeLobbyApi api(200, kSeatAnswer);
  api.Answer("/api/me", 200, kMe);
  api.Answer("/api/rounds", 200, kRounds);
  api.Answer("/api/round", 200, kRecord);
  SignInTo(api);
  RoundsPage& rounds = window_.roundsPage();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rounds.rounds().size() == 2 && !rounds.busy(); }, kWaitMs));
  // SelectRound picks the row by id. ReplayChosen then fetches /api/round for that id and launches
  // the replay.
  rounds.SelectRound(42);
  bool started = false;
  QObject::connect(&rounds, &RoundsPage::replayStarted, [&] { started = true; });
  rounds.ReplayChosen();
  ASSERT_TRUE(QTest::qWaitFor([&] { return started; }, kWaitMs)) << rounds.note().toStdString();
  EXPECT_EQ(api.requestsTo("/api/round").at(0).body, R"({"account":"alice","id":42,"password":"pass-word-1"})");
  // The record file is awaited because the launched program writes it only after it starts.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(recordPath()); }, kWaitMs));
  QFile record(recordPath());
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QStringList launched = QString::fromUtf8(record.readAll()).split('\n');
  // The stand-in records its arguments: velmora --replay FILE --seat N, N the player's own seat.
  EXPECT_EQ(launched.value(0), QStringLiteral("4"));
  EXPECT_EQ(launched.value(1), QStringLiteral("--replay"));
  EXPECT_EQ(launched.value(3), rounds.lastReplayFile());
  // Seat 1 is the signed-in account's index in the record's seats.
  EXPECT_EQ(launched.mid(4, 2), (QStringList{"--seat", "1"}));
  QFile replayed(rounds.lastReplayFile());
  ASSERT_TRUE(replayed.open(QIODevice::ReadOnly)) << rounds.lastReplayFile().toStdString();
  // Compared as parsed JSON, so key order and white space do not matter.
  EXPECT_EQ(QJsonDocument::fromJson(replayed.readAll()), QJsonDocument::fromJson(kRecord));

  const QString savedPath = dir_.filePath(QStringLiteral("round-42.json"));
  bool saved = false;
  QObject::connect(&rounds, &RoundsPage::saved, [&] { saved = true; });
  rounds.SaveChosen(savedPath);
  ASSERT_TRUE(QTest::qWaitFor([&] { return saved; }, kWaitMs)) << rounds.note().toStdString();
  QFile file(savedPath);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(file.readAll()), QJsonDocument::fromJson(kRecord));

  // A round the server no longer keeps is said so, and nothing is written.
  api.Answer("/api/round", 404, R"({"error":"no such round"})");
  rounds.SelectRound(41);
  rounds.SaveChosen(dir_.filePath(QStringLiteral("round-41.json")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return rounds.note().contains(QStringLiteral("no longer kept")); }, kWaitMs))
      << rounds.note().toStdString();
  // After the 404, no file is created at the chosen path.
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("round-41.json"))));
}

TEST_F(LobbyPages, AListOfRoundsThatIsNotOneIsReportedNotShown) {
  FakeLobbyApi api(200, kSeatAnswer);
  api.Answer("/api/me", 200, kMe);
  // A coins_delta of 1e300 is far beyond any integer coin count; the whole list is refused, not
  // just the row, and the page stays empty.
  api.Answer("/api/rounds", 200, R"({"rounds":[{"id":1,"settled_at":1,"protocol":"bid","role":"farmer",)"
                                 R"("coins_delta":1e300,"others":[]}]})");
  SignInTo(api);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.roundsPage().note().contains(QStringLiteral("not a list")); },
                              kWaitMs))
      << window_.roundsPage().note().toStdString();
  EXPECT_TRUE(window_.roundsPage().rounds().isEmpty());
}

TEST_F(LobbyPages, ALostConnectionDuringARoundOffersConnectAgainInWords) {
  // The launched program keeps running here, so launcher_.running() can be awaited before the
  // socket is opened.
  WriteFakeVelmora(/*stays=*/true);
  FakeLobbyApi api(200, kSeatAnswer);
  window_.SetApiAddress(api.address());
  window_.SetAccount(QStringLiteral("dave"));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_.running(); }, kWaitMs));
  // FakeTable connects to the socket the window listens on and exchanges LinkFrames with it.
  FakeTable table(socketPath());
  ASSERT_TRUE(table.ok());
  // Each post waits until the window has taken exactly one more message, so every message is
  // handled before the next is written and the checks of the offer see a settled state.
  auto post = [&](std::uint32_t message) {
    const auto before = window_.receivedMessages().size();
    table.Write({FrameKind::Post, message, 0, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.receivedMessages().size() == before + 1; }, kWaitMs));
  };
  // Connect, two logins and a dealt round put the window in a running round; a further kMsgConnect
  // during the round counts as a lost connection.
  for (std::uint32_t message : {kMsgConnect, kMsgLoggedIn, kMsgLoggedIn, kMsgRoundDealt}) post(message);
  EXPECT_FALSE(window_.reconnectOffered());
  post(kMsgConnect);  // lost during the round
  ASSERT_TRUE(window_.reconnectOffered());
  auto* reconnect = window_.findChild<QPushButton*>(QStringLiteral("reconnect"));
  ASSERT_NE(reconnect, nullptr);
  EXPECT_EQ(reconnect->text(), QStringLiteral("Connect again"));
  QTest::mouseClick(reconnect, Qt::LeftButton);
  // The click writes a Post kMsgConnect frame back to the table and withdraws the offer.
  EXPECT_EQ(table.Read(), (LinkFrame{FrameKind::Post, kMsgConnect, 0, 0}));
  EXPECT_FALSE(window_.reconnectOffered());
  // The table connects again; in the next round it is lost again and comes
  // back on its own: the offer goes away.
  for (std::uint32_t message : {kMsgConnect, kMsgLoggedIn, kMsgLoggedIn, kMsgRoundDealt}) post(message);
  EXPECT_FALSE(window_.reconnectOffered());
  post(kMsgConnect);
  ASSERT_TRUE(window_.reconnectOffered());
  post(kMsgLoggedIn);
  post(kMsgLoggedIn);
  // Two kMsgLoggedIn messages after the loss withdraw the offer without any click.
  EXPECT_FALSE(window_.reconnectOffered());
}

// A certificate authority and a server certificate for 127.0.0.1, made with
// openssl; a second authority that signed nothing of the server's.
class TestCertificates {
 public:
  explicit TestCertificates(const QString& dir) : dir_(dir) {
    const QString script = QStringLiteral(
        "set -e; cd '%1';"
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=velmora-test-ca "
        "  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null;"
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other.key -out other.pem -days 2 -subj /CN=other-ca "
        "  2>/dev/null;"
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null;"
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\nextendedKeyUsage=serverAuth\\n' > ext;"
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "  -extfile ext 2>/dev/null")
                               .arg(dir);
    ok_ = QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), script}) == 0;
  }
  bool ok() const { return ok_; }
  QString path(const char* name) const { return QDir(dir_).filePath(QLatin1String(name)); }
  // The server certificate and key paths, in the form FakeLobbyApi takes for https.
  FakeLobbyApi::Tls tls() const { return {path("server.pem").toStdString(), path("server.key").toStdString()}; }

 private:
  QString dir_;
  bool ok_ = false;
};

TEST_F(LobbyPages, SeatsOverHttpsWithItsCertificateAuthorityAndRefusesAnUntrustedOne) {
  TestCertificates certificates(dir_.path());
  ASSERT_TRUE(certificates.ok()) << "openssl could not make the test certificates";
  WriteFakeVelmora();
  const FakeLobbyApi::Tls tls = certificates.tls();
  // Passing tls makes the API answer over https, with an empty table list.
  FakeLobbyApi api(200, kSeatAnswer, R"({"tables":[]})", &tls);
  api.Answer("/api/me", 200, kMe);
  // The https address is built by hand from api.port().
  const QString address = QStringLiteral("https://127.0.0.1:%1").arg(api.port());
  window_.SetApiAddress(address);
  window_.SetAccount(QStringLiteral("alice"));

  // The system's trust store does not know our authority: nothing is sent.
  window_.SignIn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.status().contains(QStringLiteral("not trusted")); }, kWaitMs))
      << window_.status().toStdString();
  EXPECT_TRUE(window_.status().contains(QStringLiteral("not even your password")));
  // /api/me received nothing, so neither the account nor the password left the window.
  EXPECT_TRUE(api.requestsTo("/api/me").empty());

  // Another authority does not do either.
  QString why;
  // SetCaFile returns false and fills why when the file cannot be used.
  ASSERT_TRUE(window_.SetCaFile(certificates.path("other.pem"), &why)) << why.toStdString();
  window_.Start();
  // startEnabled coming back is the sign that the seat attempt has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.startEnabled(); }, kWaitMs));
  EXPECT_TRUE(window_.status().contains(QStringLiteral("not trusted"))) << window_.status().toStdString();
  EXPECT_TRUE(api.requestsTo("/api/seat").empty());

  // With the right one: signed in and seated over https.
  ASSERT_TRUE(window_.SetCaFile(certificates.path("ca.pem"), &why)) << why.toStdString();
  window_.SignIn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.signedIn(); }, kWaitMs)) << window_.status().toStdString();
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  EXPECT_EQ(api.lastRequest(), R"({"account":"alice","password":"pass-word-1"})");
  EXPECT_EQ(Recorded(recordPath()).value(1), QStringLiteral("alice$Zx81kq0PLmn4Rt7w$127.0.0.1$8000$T$0$$0$$$"));
}

TEST_F(LobbyPages, PlainHttpToAnotherComputerIsRefusedBeforeAnythingIsSent) {
  window_.SetApiAddress(QStringLiteral("http://192.0.2.10:8001"));
  window_.SetAccount(QStringLiteral("alice"));
  // Each action is run through a member function pointer, with the password set again before it,
  // so each one is tried with a password present.
  for (auto act : {&LobbyWindow::SignIn, &LobbyWindow::Start, &LobbyWindow::CreateAccount}) {
    window_.SetPassword(QStringLiteral("pass-word-1"));
    (window_.*act)();
    EXPECT_TRUE(window_.status().contains(QStringLiteral("your password would cross the network unencrypted")))
        << window_.status().toStdString();
    // Start stays enabled because no request is left waiting.
    EXPECT_TRUE(window_.startEnabled()) << "nothing is asked";
    EXPECT_FALSE(window_.signedIn());
  }
}

#ifdef VELMORA_SERVER_BIN
// The real server serving its lobby API over https with a certificate of our
// authority; started on OS-chosen loopback ports.
class RealServer {
 public:
  // The server is started only if its --help output lists --lobby-tls-cert. Port 0 lets the system
  // choose; the lobby port is then read from the "lobby api on host:port" log line. The wait ends
  // on a match or when the process exits.
  RealServer(const QString& dir, const TestCertificates& certificates) {
    QProcess help;
    help.start(QStringLiteral(VELMORA_SERVER_BIN), {QStringLiteral("--help")});
    help.waitForFinished(kWaitMs);
    const QString options = QString::fromUtf8(help.readAllStandardOutput() + help.readAllStandardError());
    servesHttps_ = options.contains(QStringLiteral("--lobby-tls-cert"));
    if (!servesHttps_) return;
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QStringLiteral(VELMORA_SERVER_BIN),
                  {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--lobby-api"),
                   QStringLiteral("127.0.0.1:0"), QStringLiteral("--data"), QDir(dir).filePath(QStringLiteral("data")),
                   QStringLiteral("--lobby-tls-cert"), certificates.path("server.pem"), QStringLiteral("--lobby-tls-key"),
                   certificates.path("server.key"), QStringLiteral("--password-cost"), QStringLiteral("low"),
                   QStringLiteral("--bot-fill-ms"), QStringLiteral("60000")});
    const QRegularExpression ports(QStringLiteral("lobby api on [0-9.]+:([0-9]+)"));
    QTest::qWaitFor([&] {
      log_ += QString::fromUtf8(server_.readAll());
      const auto match = ports.match(log_);
      // Capture group 1 is the port digits; lobbyPort_ stays 0 if the line never appears.
      if (match.hasMatch()) lobbyPort_ = match.captured(1).toInt();
      return lobbyPort_ != 0 || server_.state() == QProcess::NotRunning;
    }, kWaitMs);
  }
  // The server gets a terminate first, and a kill only if it has not finished within kWaitMs.
  ~RealServer() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(kWaitMs)) server_.kill();
  }
  bool servesHttps() const { return servesHttps_; }
  int lobbyPort() const { return lobbyPort_; }
  // Unread output is added to log_ on each call, so later calls still return everything seen so
  // far.
  QString log() { return log_ += QString::fromUtf8(server_.readAll()); }

 private:
  QProcess server_;
  QString log_;
  bool servesHttps_ = false;
  int lobbyPort_ = 0;
};

TEST_F(LobbyPages, ANewPlayerIsSeatedByTheRealServerOverHttps) {
  TestCertificates certificates(dir_.path());
  ASSERT_TRUE(certificates.ok());
  RealServer server(dir_.path(), certificates);
  // The test is skipped, not failed, when the server lacks https for its lobby API.
  if (!server.servesHttps()) GTEST_SKIP() << "this velmora-server has no --lobby-tls-cert yet";
  ASSERT_NE(server.lobbyPort(), 0) << server.log().toStdString();
  WriteFakeVelmora();
  window_.SetApiAddress(QStringLiteral("https://127.0.0.1:%1").arg(server.lobbyPort()));
  window_.SetAccount(QStringLiteral("tls_player"));

  // The first CreateAccount fails as not trusted because no certificate authority has been set
  // yet; the one after SetCaFile creates the account and signs in.
  window_.CreateAccount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.status().contains(QStringLiteral("not trusted")); }, kWaitMs))
      << window_.status().toStdString();
  QString why;
  ASSERT_TRUE(window_.SetCaFile(certificates.path("ca.pem"), &why)) << why.toStdString();
  window_.CreateAccount();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.signedIn(); }, kWaitMs)) << window_.status().toStdString();
  bool finished = false;
  QObject::connect(&launcher_, &TableLauncher::finished, [&] { finished = true; });
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs)) << window_.status().toStdString();
  // The seat's launch line carries the server's one-time code for its game port.
  const QStringList fields = Recorded(recordPath()).value(1).split(QLatin1Char('$'));
  ASSERT_GE(fields.size(), 10) << Recorded(recordPath()).join('\n').toStdString();
  EXPECT_EQ(fields[0], QStringLiteral("tls_player"));
  EXPECT_FALSE(fields[1].isEmpty());
  EXPECT_GT(fields[3].toInt(), 0);
  EXPECT_FALSE(server.log().contains(QStringLiteral("pass-word-1"))) << "the password is never logged";

  // A wrong password is refused in words, over the same https.
  window_.SetPassword(QStringLiteral("not-the-password"));
  window_.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_.status().contains(QStringLiteral("Wrong account or password")); },
                              kWaitMs))
      << window_.status().toStdString();
}
#endif

TEST(OrsettaProgram, StopsWithItsReasonForPlainHttpToAnotherComputer) {
  QProcess orsetta;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QTemporaryDir dir;
  // The socket and the configuration are pointed into a temporary directory, so the program
  // touches nothing outside it.
  env.insert(QStringLiteral("VELMORA_LOBBY_SOCKET"), dir.filePath(QStringLiteral("link")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  orsetta.setProcessEnvironment(env);
  orsetta.start(QStringLiteral(ORSETTA_BIN), {QStringLiteral("--api"), QStringLiteral("http://192.0.2.10:8001")});
  ASSERT_TRUE(orsetta.waitForFinished(kWaitMs));
  // Plain http to another computer makes the program exit with code 2, giving its reason on
  // standard error.
  EXPECT_EQ(orsetta.exitCode(), 2);
  const QString said = QString::fromUtf8(orsetta.readAllStandardError());
  EXPECT_TRUE(said.contains(QStringLiteral("unencrypted"))) << said.toStdString();
}

}  // namespace
}  // namespace velmora::lobby
