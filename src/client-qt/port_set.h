// The Qt ports of the one table client of the velmora process.
#pragma once

#include "front_end.h"
#include "lobby_link.h"
#include "qt_ports.h"
#include "qt_sound.h"
#include "window_services.h"

namespace velmora::client::qt {

struct PortSet {
  // Members are built in declaration order, so files exists before window is given files.folder().
  // Each number the lobby posts goes through front.deliver like any Qt event, so it waits while
  // the core is paused.
  PortSet(FrontEnd& front, const QString& shipped, const QString& player)
      : socket(front),
        timers(front),
        events(front),
        lobby([&front](std::uint32_t message) { front.deliver([message](TableClient& c) { c.onLobbyMessage(message); }); }),
        sound(shipped),
        files(player),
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

}  // namespace velmora::client::qt
