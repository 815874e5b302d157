#include "front_end.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "advert_fetcher.h"
#include "lobby_link.h"
#include "qt_ports.h"
#include "qt_sound.h"
#include "table_window.h"
#include "window_services.h"

namespace velmora::client::qt {

struct PortSet {
  explicit PortSet(FrontEnd& front)
      : socket(front),
        timers(front),
        lobby([&front](std::uint32_t message) { front.deliver([message](TableClient& c) { c.onLobbyMessage(message); }); }),
        sound(ProgramFolder()),
        files(ProgramFolder()),
        window(front, files.folder()) {}
  SocketPortQt socket;
  TimerPortQt timers;
  EventLoopPortQt events;
  LobbyLink lobby;
  QtSoundPort sound;
  FilesPortQt files;
  WindowServices window;
  ClockPortQt clock;
  RandomPortQt random;
  EndPortQt end;

  Ports ports() { return Ports{socket, timers, events, lobby, sound, window, files, clock, random, end}; }
};

FrontEnd::FrontEnd(std::string commandLine) : commandLine_(std::move(commandLine)) {
  adverts_ = std::make_unique<AdvertFetcher>(*this);
  ports_ = std::make_unique<PortSet>(*this);
  ClientConfig config;
  config.packetLog = qgetenv("VELMORA_PACKET_LOG") == "1";
  client_ = std::make_unique<TableClient>(ports_->ports(), config);
  client_->setPresentation(presentation_);
  window_ = std::make_unique<TableWindow>(*this);
}

FrontEnd::~FrontEnd() = default;

void FrontEnd::deliver(const std::function<void(TableClient&)>& event) {
  if (!client_ || client_->ended()) return;
  event(*client_);
  if (window_) window_->sync();
}

int FrontEnd::run() {
  QTimer::singleShot(0, [this] { deliver([this](TableClient& c) { c.load(commandLine_); }); });
  const int status = QApplication::exec();
  std::fprintf(stderr, "velmora: end: the table window was closed\n");
  std::fflush(stderr);
  return status;
}

}  // namespace velmora::client::qt
