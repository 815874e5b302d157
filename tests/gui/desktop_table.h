// velmora on a desktop: its own Xvfb display with a window manager, logged
// in to the fake server with the fake lobby; the X tools that drive it from
// outside, and the colour tests the screenshots are checked with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui_fixtures.h"
#include "wire/packet.h"

namespace velmora::gui {

// The dialogs' paper: light and warm, never the felt or the wood.
inline bool Paper(QRgb c) { return qRed(c) > 200 && qGreen(c) > 190 && qBlue(c) > 140 && qRed(c) >= qBlue(c); }
inline bool Dark(QRgb c) { return qRed(c) < 110 && qGreen(c) < 90 && qBlue(c) < 80; }

inline int Count(const QImage& image, const QRect& area, bool (*test)(QRgb)) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += test(image.pixel(x, y));
  return n;
}

// Share of the pixels of `area` that differ clearly between two screens.
inline double ChangedShare(const QImage& before, const QImage& after, const QRect& area) {
  int changed = 0, total = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x, ++total) {
      const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
      changed += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60;
    }
  return total ? double(changed) / total : 0;
}

// A packet as the fake server writes it to the socket.
inline QByteArray Bytes(const wire::Packet& p) {
  return QByteArray(reinterpret_cast<const char*>(p.bytes.data()), static_cast<qsizetype>(p.bytes.size()));
}

// Where a screenshot of the test goes.
inline QString Shot(const char* name) {
  QDir().mkpath(SCREENSHOT_DIR);
  return QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name);
}

// The launch lines: a player's, and a watcher's of the seat with mask 1 (the
// server's port goes in for %1).
inline const QString kPlayerLine = QStringLiteral("alice$code123$127.0.0.1$%1$桌子 8$0$$0$$$");
inline const QString kWatcherLine = QStringLiteral("eve$code123$127.0.0.1$%1$桌子 8$0$$0$$$1");

// velmora logged in to the fake server, on its own display with a window manager.
class DesktopTable {
 public:
  bool start(int width, int height, const QString& launchLine = kPlayerLine) {
    if (!startDesktop(width, height)) return false;
    if (!folder_.isValid() || !lobby_.listen(folder_.filePath("lobby")) || !server.listen())
      return fail("the fake lobby or server did not listen");
    env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x_.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("VELMORA_LOBBY_SOCKET", folder_.filePath("lobby"));
    env.insert("VELMORA_PROGRAM_DIR", folder_.path());
    env.remove("VELMORA_SCREEN");
    velmora.setProcessEnvironment(env);
    velmora.start(VELMORA_BIN, {launchLine.arg(server.port())});
    if (!velmora.waitForStarted(5000)) return fail("velmora did not start");
    const bool up =
        WaitFor([&] { return velmora.state() != QProcess::Running || (server.answered && table()); }, 20000) &&
        velmora.state() == QProcess::Running;
    return up || fail("velmora did not log in and show its table: " + velmora.readAllStandardError().toStdString());
  }
  // Why start() failed.
  std::string failure;
  ~DesktopTable() {
    velmora.terminate();
    if (!velmora.waitForFinished(3000)) velmora.kill();
  }
  std::optional<XWindow> table() const { return ViewableWindow(wm_, "Velmora"); }
  std::optional<XWindow> dialog(const QString& caption) const { return ViewableWindow(wm_, caption); }
  bool waitForDialog(const QString& caption, bool shown, int ms = 5000) {
    return WaitFor([&] { return dialog(caption).has_value() == shown; }, ms);
  }
  QByteArray x(const QStringList& command) const { return wm_.Run(command); }
  void click(QPoint at) {
    x({"xdotool", "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  }
  void move(QPoint at) { x({"xdotool", "mousemove", QString::number(at.x()), QString::number(at.y())}); }
  void rightClick(QPoint at) {
    x({"xdotool", "mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
  }
  std::vector<std::uint32_t>& posts() { return lobby_.posts; }
  bool fail(std::string why) {
    failure = std::move(why);
    return false;
  }
  // The window manager's state of the table window, shown or not.
  QByteArray tableWindowState() const {
    QByteArray state;
    for (const XWindow& w : WindowsNamed(wm_, "Velmora")) state += x({"xprop", "-id", w.id, "_NET_WM_STATE"});
    return state;
  }

  FakeServer server;
  QProcess velmora;
  QProcessEnvironment env;

 private:
  // Now and then, with many displays starting at once on a loaded machine,
  // the window manager cannot open a display Xvfb has just announced; a fresh
  // display a moment later comes up.
  bool startDesktop(int width, int height) {
    for (int attempt = 1;; ++attempt) {
      if (!x_.start(width, height)) return fail("Xvfb did not start");
      if (wm_.start(x_.display())) return true;
      const std::string said = wm_.output().toStdString();
      wm_.stop();
      x_.stop();
      if (attempt == 3) return fail("the window manager did not come up: " + said);
      std::fprintf(stderr, "the window manager did not come up (%s); a fresh display\n", said.c_str());
      QThread::msleep(500);
    }
  }

  Xvfb x_;
  WindowManager wm_;
  QTemporaryDir folder_;
  FakeLobby lobby_;
};

inline bool DesktopToolsPresent() {
  for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
  return true;
}

}  // namespace velmora::gui
