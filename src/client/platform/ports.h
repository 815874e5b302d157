// Everything the client core reaches the world through. The front end (or a
// test) owns the implementations and hands references to the TableClient.
#pragma once

#include "client/platform/clock_port.h"
#include "client/platform/end_port.h"
#include "client/platform/event_loop_port.h"
#include "client/platform/files_port.h"
#include "client/platform/lobby_port.h"
#include "client/platform/socket_port.h"
#include "client/platform/sound_port.h"
#include "client/platform/timer_port.h"
#include "client/platform/window_port.h"

namespace velmora::client {

struct Ports {
  SocketPort& socket;
  TimerPort& timers;
  EventLoopPort& events;
  LobbyPort& lobby;
  SoundPort& sound;
  WindowPort& window;
  FilesPort& files;
  ClockPort& clock;
  RandomPort& random;
  EndPort& end;
};

}  // namespace velmora::client
