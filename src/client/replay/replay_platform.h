// The ports a replayed table runs on. Time is the replay's own: timers fire
// and waits pass as the replay clock is moved on, never by the wall clock,
// so a run from the start to any step is the same however it was reached,
// and a headless run is instant. There is no network: the socket never
// connects and counts any attempt. Files are read, never written. The lobby
// is a stand-in that is always there; the table handing control back to it
// means the viewer left.
//
// The window, the sound device and the files of the front end are passed in;
// while `quiet` is on (a headless run) nothing reaches the window or the
// speakers, and the client's end is only noted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/platform/ports.h"

namespace velmora::client {
class TableClient;
}

namespace velmora::client::replay {

// What a replay borrows from the program around it.
struct OutsidePorts {
  WindowPort& window;
  SoundPort& sound;
  FilesPort& files;
  EndPort& end;
};

class ReplayPlatform {
 public:
  explicit ReplayPlatform(OutsidePorts outside);
  ~ReplayPlatform();
  ReplayPlatform(const ReplayPlatform&) = delete;
  ReplayPlatform& operator=(const ReplayPlatform&) = delete;

  Ports ports();
  // The client whose timers fire.
  void attach(TableClient& client) { client_ = &client; }

  std::int64_t now() const { return now_; }
  // Runs every timer due up to `ms` on the replay clock, in time order.
  void advanceTo(std::int64_t ms);

  bool quiet = false;
  // Attempts to reach the network (always refused) and file changes refused.
  int connectAttempts() const { return connectAttempts_; }
  int writesRefused() const { return writesRefused_; }
  // The table gave control back to the lobby after it was loaded.
  bool handedBack() const { return handedBack_; }
  void setLoaded() { loaded_ = true; }
  // Why the client ended, when it did.
  const std::string& endReason() const { return endReason_; }

 private:
  struct Timer {
    std::string name;
    int interval = 1;
    bool enabled = false;
    std::int64_t due = 0;
  };
  Timer& timer(std::string_view name);
  // The earliest timer due at or before `limit`, run; false when none is.
  bool runNext(std::int64_t limit);

  class Clock;
  class Timers;
  class Events;
  class Socket;
  class Lobby;
  class Sound;
  class Window;
  class Files;
  class End;
  class Random;

  OutsidePorts outside_;
  TableClient* client_ = nullptr;
  std::int64_t now_ = 0;
  std::vector<Timer> timers_;
  int connectAttempts_ = 0;
  int writesRefused_ = 0;
  bool loaded_ = false;
  bool handedBack_ = false;
  std::string endReason_;

  struct PortSet;
  std::unique_ptr<PortSet> ports_;
};

}  // namespace velmora::client::replay
