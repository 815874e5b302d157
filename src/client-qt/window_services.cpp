/*
 * Implements the window port over Qt for the table front end: screen size, window state, focus,
 * warning boxes, web addresses, the single-instance lock and the advert panes. Each window call
 * goes to the FrontEnd's TableWindow, so restoring or activating it also reaches that window's own
 * change and activate handlers, which report back to the core. The lock won by
 * anotherInstanceRunning stays in instanceLock_ for the object's lifetime.
 */
#include "window_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <cstdio>

#include "advert_fetcher.h"
#include "front_end.h"
#include "table_window.h"

namespace velmora::client::qt {
namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Without a real screen nobody could answer a message box.
bool HasRealScreen() {
  const QString platform = QGuiApplication::platformName();
  return platform != "offscreen" && platform != "minimal";
}

}  // namespace

// The text is trimmed and lower-cased, so " 1280X720 " gives 1280 by 720. "0x768", "20000x100" and
// "1280x720x1" give nothing, because each side must be 1 to 16384 and there must be exactly one x.
std::optional<ScreenSize> ParseScreenSize(const QString& text) {
  const QStringList parts = text.trimmed().toLower().split('x');
  if (parts.size() != 2) return std::nullopt;
  bool okWidth = false, okHeight = false;
  const int width = parts[0].toInt(&okWidth), height = parts[1].toInt(&okHeight);
  if (!okWidth || !okHeight || width <= 0 || height <= 0 || width > 16384 || height > 16384) return std::nullopt;
  return ScreenSize{width, height};
}

WindowServices::WindowServices(FrontEnd& front, QString programFolder)
    : front_(front), programFolder_(std::move(programFolder)) {}

ScreenSize WindowServices::screenSize() const {
  // The environment variable wins over the real screen, but only when it parses; an unset or
  // malformed value falls through. With no primary screen the result is a default ScreenSize.
  if (auto configured = ParseScreenSize(QString::fromLocal8Bit(qgetenv("VELMORA_SCREEN")))) return *configured;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->size();
    return {size.width(), size.height()};
  }
  return {};
}

void WindowServices::minimise() { front_.window().showMinimized(); }

void WindowServices::restore() {
  TableWindow& window = front_.window();
  // showNormal undoes both minimising and maximising. raise and activateWindow then bring the
  // window to the front and give it focus, which reaches TableWindow's activation handler.
  window.showNormal();
  window.raise();
  window.activateWindow();
}

void WindowServices::maximise() { front_.window().showMaximized(); }

bool WindowServices::isMinimised() const { return front_.window().isMinimized(); }

void WindowServices::setTopmost(std::string_view form, bool topmost) {
  // Only raising MainForm has an effect. Clearing topmost, or asking it for any other form, does
  // nothing.
  if (form == "MainForm" && topmost) front_.window().raise();
}

void WindowServices::focus(std::string_view, std::string_view control, int) {
  // The form and index are ignored; only the Chat control can be given focus.
  if (control == "Chat") front_.window().focusChat();
}

void WindowServices::startWindowMove() { front_.window().beginMove(); }

void WindowServices::messageBox(std::string_view title, std::string_view text) {
  // The message is logged first, even when no box can be shown. %.*s is used because the views
  // need not end in a null.
  std::fprintf(stderr, "velmora: message box: %.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
               static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  if (!HasRealScreen()) return;
  // A window of its own above all others: the table may be minimised.
  QMessageBox box(QMessageBox::Warning, FromUtf8(title), FromUtf8(text), QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // exec blocks in a nested event loop until the player presses OK.
  box.exec();
}

void WindowServices::openWebAddress(std::string_view address) {
  QString text = FromUtf8(address).trimmed();
  // An address without a scheme is taken as http. After that, only http and https URLs that parse
  // in strict mode reach the browser; anything else is dropped silently.
  if (!text.contains("://")) text.prepend("http://");
  const QUrl url(text, QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https")) QDesktopServices::openUrl(url);
}

bool WindowServices::anotherInstanceRunning() {
  if (instanceLock_) return false;  // this process already holds the folder
  auto lock = std::make_unique<QLockFile>(QDir(programFolder_).filePath("velmora.lock"));
  lock->setStaleLockTime(0);
  // tryLock(0) does not wait. On success the lock is kept for this object's lifetime, so every
  // later call returns false at once.
  if (lock->tryLock(0)) {
    instanceLock_ = std::move(lock);
    return false;
  }
  // Only LockFailedError means another process holds the file. Other errors, such as no write
  // permission in the folder, count as no other instance.
  return lock->error() == QLockFile::LockFailedError;
}

void WindowServices::navigateAdvertisement(int pane, std::string_view address) {
  front_.adverts().navigate(pane, FromUtf8(address));
}

}  // namespace velmora::client::qt
