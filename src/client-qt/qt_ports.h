// The core's ports over QtCore and QtNetwork, no widgets: TCP socket, named
// timers, waits, clock, chance, the program folder, a silent sound port and
// the end. Each hands its events to the core through a CoreDelivery.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "client/platform/ports.h"
#include "core_delivery.h"

namespace velmora::client::qt {

class SocketPortQt final : public SocketPort {
 public:
  explicit SocketPortQt(CoreDelivery& front);
  void connectTo(std::string_view host, std::uint16_t port) override;
  SocketState state() const override;
  void send(std::span<const std::uint8_t> bytes) override;
  void close() override;

 private:
  CoreDelivery& front_;
  QTcpSocket socket_;
};

class TimerPortQt final : public TimerPort {
 public:
  explicit TimerPortQt(CoreDelivery& front) : front_(front) {}
  void setInterval(std::string_view name, int milliseconds) override;
  void setEnabled(std::string_view name, bool enabled) override;
  bool isEnabled(std::string_view name) const override;

 private:
  QTimer& timer(std::string_view name);
  CoreDelivery& front_;
  std::map<std::string, std::unique_ptr<QTimer>, std::less<>> timers_;
};

class EventLoopPortQt final : public EventLoopPort {
 public:
  explicit EventLoopPortQt(CoreDelivery& front) : front_(front) {}
  bool waitProcessingEvents(const std::function<bool()>& done, std::chrono::milliseconds bound) override;
  // What the scene shows reaches the screen before the pause begins.
  void pause(std::chrono::milliseconds duration) override;

 private:
  CoreDelivery& front_;
};

class ClockPortQt final : public ClockPort {
 public:
  ClockPortQt() { started_.start(); }
  std::int64_t nowMs() const override { return started_.elapsed(); }
  TimeOfDay timeOfDay() const override;

 private:
  QElapsedTimer started_;
};

class RandomPortQt final : public RandomPort {
 public:
  RandomPortQt();
  // A chosen seed: many cores started within one millisecond must not share
  // their chances.
  explicit RandomPortQt(std::uint32_t seed) : generator_(seed) {}
  std::uint32_t below(std::uint32_t bound) override;

 private:
  std::mt19937 generator_;
};

// Names are relative to the program folder ("\info.qx" is "info.qx") unless
// they start with '/'. Writes replace a file whole, through a rename.
class FilesPortQt final : public FilesPort {
 public:
  explicit FilesPortQt(QString folder) : folder_(std::move(folder)) {}
  std::optional<std::string> read(std::string_view name) override;
  bool write(std::string_view name, std::string_view content) override;
  bool append(std::string_view name, std::string_view content) override;
  bool exists(std::string_view name) override;
  bool remove(std::string_view name) override;
  const QString& folder() const { return folder_; }

 private:
  QString pathOf(std::string_view name) const;
  QString folder_;
};

// No sound device yet: every request is accepted and nothing plays.
class QuietSoundPort final : public SoundPort {
 public:
  bool open() override { return false; }
  void close() override {}
  SoundResult play(std::string_view, bool) override { return SoundResult::DeviceFailed; }
  SoundResult stop() override { return SoundResult::DeviceFailed; }
  SoundResult setGain(int) override { return SoundResult::DeviceFailed; }
};

// Writes "velmora: end: <reason>" and ends the process at once.
class EndPortQt final : public EndPort {
 public:
  [[noreturn]] void endClient(std::string_view reason) override;
};

// The program folder, where the player's own files are kept (see
// program_folders.h): VELMORA_PROGRAM_DIR, an installed client's
// $XDG_DATA_HOME/velmora/, else the executable's folder.
QString ProgramFolder();
// The folder the shipped files (and, from it, the sounds in ../common/) are
// read from; the same as ProgramFolder() but for an installed client.
QString ShippedProgramFolder();

}  // namespace velmora::client::qt
