// The Qt front end's own pieces without a display: the lobby link framing and
// its waits, the screen override, the embedded pictures and hit testing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "client/view/picture_ids.h"
#include "lobby_link.h"
#include "picture_cache.h"
#include "scene_painter.h"
#include "window_services.h"

namespace velmora::client::qt {
namespace {

// A lobby on a plain socket in its own thread, so the client side may block
// waiting for the reply. Before replying to a system command it posts 1125.
class ThreadLobby {
 public:
  // A lobby that does not `answer` system commands is busy, not gone.
  explicit ThreadLobby(const std::string& path, bool answer = true) : answer_(answer) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ::unlink(path.c_str());
    ok_ = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(listener_, 1) == 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~ThreadLobby() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (connection_ >= 0) ::close(connection_);
  }
  bool ok() const { return ok_; }
  std::atomic<int> sends{0};
  std::atomic<int> lastPost{0};

 private:
  static std::uint32_t U32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24; }
  void write(std::uint32_t kind, std::uint32_t message, std::uint32_t wParam) {
    unsigned char f[16] = {};
    const std::uint32_t v[4] = {kind, message, wParam, 0};
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 4; ++k) f[4 * i + k] = static_cast<unsigned char>(v[i] >> (8 * k));
    (void)!::write(connection_, f, 16);
  }
  void serve() {
    connection_ = ::accept(listener_, nullptr, nullptr);
    if (connection_ < 0) return;
    unsigned char f[16];
    for (;;) {
      std::size_t got = 0;
      while (got < 16) {
        const ssize_t n = ::read(connection_, f + got, 16 - got);
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
      }
      if (U32(f) == 2) {
        ++sends;
        if (!answer_) continue;
        write(1, 1125, 0);  // a post that arrives while the client waits
        write(3, U32(f + 4), U32(f + 8));
      } else if (U32(f) == 1) {
        lastPost = static_cast<int>(U32(f + 4));
      }
    }
  }
  bool answer_ = true;
  int listener_ = -1;
  int connection_ = -1;
  bool ok_ = false;
  std::thread thread_;
};

TEST(LobbyLink, NoLobbyMeansNoWindow) {
  QTemporaryDir dir;
  qputenv("VELMORA_LOBBY_SOCKET", dir.filePath("none").toLocal8Bit());
  LobbyLink link([](std::uint32_t) {});
  EXPECT_FALSE(link.lobbyExists());
  EXPECT_FALSE(link.sendSystemCommand(LobbyCommand::Restore));
  link.post(22);  // does nothing, and does not fail
}

TEST(LobbyLink, SystemCommandWaitsForTheReplyAndPostsComeAfterwards) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lobby");
  ThreadLobby lobby(path.toStdString());
  ASSERT_TRUE(lobby.ok());
  qputenv("VELMORA_LOBBY_SOCKET", path.toLocal8Bit());
  std::vector<std::uint32_t> posts;
  bool waiting = false, postedDuringWait = false;
  LobbyLink link([&](std::uint32_t message) {
    posts.push_back(message);
    postedDuringWait |= waiting;
  });
  ASSERT_TRUE(link.lobbyExists());
  waiting = true;
  EXPECT_TRUE(link.sendSystemCommand(LobbyCommand::Minimise));
  waiting = false;
  EXPECT_EQ(lobby.sends.load(), 1);
  QElapsedTimer t;
  t.start();
  while (posts.empty() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(posts, std::vector<std::uint32_t>{1125});
  EXPECT_FALSE(postedDuringWait);

  link.post(771);
  t.restart();
  while (lobby.lastPost.load() != 771 && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(lobby.lastPost.load(), 771);
}

TEST(ScreenOverride, ParsesWidthByHeight) {
  EXPECT_EQ(ParseScreenSize("800x600")->width, 800);
  EXPECT_EQ(ParseScreenSize(" 1280X1024 ")->height, 1024);
  for (const char* bad : {"", "800", "800x", "x600", "0x600", "-800x600", "800x600x24", "axb", "99999x600"})
    EXPECT_FALSE(ParseScreenSize(bad).has_value()) << bad;
}

TEST(PictureCache, EveryPictureIsEmbeddedAtItsSize) {
  PictureCache cache;
  for (const auto& range : pictures::kResourceRanges)
    for (int id = range.first; id <= range.last; ++id) EXPECT_NE(cache.picture(id), nullptr) << id;
  for (int id : pictures::kFormPictures) EXPECT_NE(cache.picture(id), nullptr) << id;
  EXPECT_EQ(cache.picture(62)->size(), QSize(92, 122));   // large ace of spades
  EXPECT_EQ(cache.picture(340)->size(), QSize(72, 95));   // small ace of spades
  EXPECT_EQ(cache.picture(18)->size(), QSize(78, 103));   // the back
  EXPECT_EQ(cache.picture(pictures::kTopBar)->size(), QSize(1024, 96));
  EXPECT_EQ(cache.picture(0), nullptr);
  EXPECT_EQ(cache.picture(2), nullptr);
  EXPECT_EQ(cache.picture(398), nullptr);
  // Decoded once: the same image every time.
  EXPECT_EQ(cache.picture(62), cache.picture(62));
  EXPECT_EQ(cache.scaled(62, QSize(75, 100))->size(), QSize(75, 100));
}

TEST(ScenePainter, HitTestingFollowsZOrderParentsAndPictureSizes) {
  PictureCache cache;
  ScenePainter painter(cache);
  Scene scene;
  Control& table = scene.main("Pic1");
  table.left = 8;
  table.top = 20;
  table.width = 1024;
  table.height = 768;
  table.visible = true;
  Control& card = scene.main("cardImage0", 3);
  card.parent = "Pic1";
  card.left = 100;
  card.top = 100;
  card.width = 10;  // a picture that does not stretch takes the picture's size
  card.height = 10;
  card.pictureId = 62;
  card.visible = true;
  Control& over = scene.main("cardImage0", 4);
  over = card;
  over.index = 4;
  over.left = 150;
  scene.bringToFront(over);

  const Control* hit = painter.controlAt(scene, "MainForm", QPointF(8 + 100 + 80, 20 + 100 + 110));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->index, 4);  // both cover the point; the one in front wins
  hit = painter.controlAt(scene, "MainForm", QPointF(8 + 100 + 20, 20 + 100 + 20));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->index, 3);
  over.visible = false;
  hit = painter.controlAt(scene, "MainForm", QPointF(8 + 100 + 80, 20 + 100 + 110));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->index, 3);
  hit = painter.controlAt(scene, "MainForm", QPointF(4, 4));
  EXPECT_EQ(hit, nullptr);  // the bare window
}

TEST(LobbyLink, ABusyLobbyThatDoesNotAnswerIsStillThere) {
  QTemporaryDir dir;
  const QString path = dir.filePath("lobby");
  ThreadLobby lobby(path.toStdString(), false);
  ASSERT_TRUE(lobby.ok());
  qputenv("VELMORA_LOBBY_SOCKET", path.toLocal8Bit());
  LobbyLink link([](std::uint32_t) {});
  // The wait ends without a reply, and the table goes on: the lobby's window
  // still exists while its link is open.
  EXPECT_TRUE(link.sendSystemCommand(LobbyCommand::Restore));
  EXPECT_EQ(lobby.sends.load(), 1);
}

TEST(ScenePainter, ADoubleClickedListLineIsTheLineDrawnThere) {
  PictureCache cache;
  ScenePainter painter(cache);
  Control list;
  list.kind = ControlKind::List;
  list.lines = {"a", "b", "c"};
  const QRectF bounds(10, 10, 200, 300);
  EXPECT_EQ(painter.listLineAt(list, bounds, QPointF(20, 12)), 0);
  EXPECT_EQ(painter.listLineAt(list, bounds, QPointF(20, 290)), -1);  // below the last line
  EXPECT_EQ(painter.listLineAt(list, bounds, QPointF(20, 5)), -1);    // above the list
  // A list longer than it shows keeps its newest lines in view: the lowest
  // row with a line is the last line.
  list.lines.assign(200, "x");
  EXPECT_GT(painter.listLineAt(list, bounds, QPointF(20, 12)), 150);
  int lowest = -1;
  for (double y = 309; y > 10 && lowest < 0; --y) lowest = painter.listLineAt(list, bounds, QPointF(20, y));
  EXPECT_EQ(lowest, 199);
  // A score sheet's list shows its first lines.
  list.lastLinesInView = false;
  EXPECT_EQ(painter.listLineAt(list, bounds, QPointF(20, 12)), 0);
  EXPECT_LT(painter.listLineAt(list, bounds, QPointF(20, 305)), 50);
}

}  // namespace
}  // namespace velmora::client::qt

int main(int argc, char** argv) {
  // The windows are made on Qt's offscreen platform: no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
