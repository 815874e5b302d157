/*
 * Runs a replayed table on a clock of its own. ReplayPlatform owns a PortSet of adapters, each
 * holding a reference back to the platform and reading or changing its shared state: the replay
 * time `now_`, the `timers_` list, the refusal counters, the loaded and handed-back flags and the
 * end reason. Time moves only through `waitProcessingEvents`, `pause` and `advanceTo`. Each of
 * these uses `runNext`, which fires the earliest enabled timer, reschedules it and passes its name
 * to the attached client. Window, sound and end calls reach the outside ports only while `quiet`
 * is off, reads go to the outside files, and every file change is refused and counted.
 */
#include "client/replay/replay_platform.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "client/app/table_client.h"

namespace velmora::client::replay {

class ReplayPlatform::Clock final : public ClockPort {
 public:
  explicit Clock(ReplayPlatform& p) : p_(p) {}
  std::int64_t nowMs() const override { return p_.now_; }
  // Noon of the replay's day, moved on with the replay clock: texts that
  // carry a time come out the same on every run.
  TimeOfDay timeOfDay() const override {
    // Example: at now_ = 90,000 ms, secs = 43,200 + 90 = 43,290, which gives 12:01:30; the modulo
    // wraps past midnight back to 0.
    const std::int64_t secs = (12 * 3600 + p_.now_ / 1000) % 86400;
    return {static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60)};
  }

 private:
  ReplayPlatform& p_;
};

class ReplayPlatform::Random final : public RandomPort {
 public:
  std::uint32_t below(std::uint32_t bound) override {
    // A zero bound returns 0 without moving the state, so the sequence drawn afterwards is
    // unchanged.
    if (bound == 0) return 0;
    // Fixed seed and fixed step: every run draws the same numbers. The top bits are used because
    // the low bits of a power-of-two linear congruential generator repeat with short periods.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state_ >> 33) % bound);
  }

 private:
  std::uint64_t state_ = 0x5EEDull;
};

class ReplayPlatform::Timers final : public TimerPort {
 public:
  explicit Timers(ReplayPlatform& p) : p_(p) {}
  void setInterval(std::string_view name, int milliseconds) override {
    Timer& t = p_.timer(name);
    // Clamped to at least 1 ms: with a zero interval a fired timer would be due again at the same
    // moment, and advanceTo would never leave its loop.
    t.interval = std::max(1, milliseconds);
    // A running timer restarts its period from now; a stopped one is given its due time when it is
    // enabled.
    if (t.enabled) t.due = p_.now_ + t.interval;
  }
  void setEnabled(std::string_view name, bool enabled) override {
    Timer& t = p_.timer(name);
    // Only a switch from off to on restarts the period; enabling a running timer keeps its due
    // time.
    if (enabled && !t.enabled) t.due = p_.now_ + t.interval;
    t.enabled = enabled;
  }
  bool isEnabled(std::string_view name) const override {
    // Looks the timer up without creating it, so an unknown name reads as disabled.
    for (const Timer& t : p_.timers_)
      if (t.name == name) return t.enabled;
    return false;
  }

 private:
  ReplayPlatform& p_;
};

class ReplayPlatform::Events final : public EventLoopPort {
 public:
  explicit Events(ReplayPlatform& p) : p_(p) {}
  bool waitProcessingEvents(const std::function<bool()>& done, std::chrono::milliseconds bound) override {
    // Example: now 1000, bound 500, a timer due at 1200 every 1000 ms. It fires at 1200 and is
    // next due at 2200, past the deadline of 1500, so the clock jumps to 1500 and the result is
    // done().
    const std::int64_t deadline = p_.now_ + bound.count();
    while (!done()) {
      if (!p_.runNext(deadline)) {
        p_.now_ = std::max(p_.now_, deadline);
        return done();
      }
    }
    return true;
  }
  // Fires nothing. A timer passed over fires once on the next runNext and is rescheduled from the
  // current time, not once per missed period.
  void pause(std::chrono::milliseconds duration) override { p_.now_ += duration.count(); }

 private:
  ReplayPlatform& p_;
};

// Never connected: a replay reaches no server.
class ReplayPlatform::Socket final : public SocketPort {
 public:
  explicit Socket(ReplayPlatform& p) : p_(p) {}
  // The attempt is only counted; state() stays Closed whatever is asked.
  void connectTo(std::string_view, std::uint16_t) override { ++p_.connectAttempts_; }
  SocketState state() const override { return SocketState::Closed; }
  void send(std::span<const std::uint8_t>) override {}
  void close() override {}

 private:
  ReplayPlatform& p_;
};

class ReplayPlatform::Lobby final : public LobbyPort {
 public:
  explicit Lobby(ReplayPlatform& p) : p_(p) {}
  bool lobbyExists() override { return true; }
  void post(std::uint32_t) override {}
  bool sendSystemCommand(LobbyCommand command) override {
    // A Restore before setLoaded is accepted but not taken as the viewer leaving.
    if (command == LobbyCommand::Restore && p_.loaded_) p_.handedBack_ = true;
    return true;
  }

 private:
  ReplayPlatform& p_;
};

class ReplayPlatform::Sound final : public SoundPort {
 public:
  explicit Sound(ReplayPlatform& p) : p_(p) {}
  // While quiet the device is never opened, and the open is reported as successful.
  bool open() override { return p_.quiet || p_.outside_.sound.open(); }
  // The device belongs to the program, not to one run of the table.
  void close() override {}
  SoundResult play(std::string_view file, bool looping) override {
    return p_.quiet ? SoundResult::Done : p_.outside_.sound.play(file, looping);
  }
  SoundResult stop() override { return p_.quiet ? SoundResult::Done : p_.outside_.sound.stop(); }
  SoundResult setGain(int gain) override { return p_.quiet ? SoundResult::Done : p_.outside_.sound.setGain(gain); }

 private:
  ReplayPlatform& p_;
};

class ReplayPlatform::Window final : public WindowPort {
 public:
  explicit Window(ReplayPlatform& p) : p_(p) {}
  // Forwarded even while quiet, so a headless run lays the table out at the real screen's size.
  ScreenSize screenSize() const override { return p_.outside_.window.screenSize(); }
  void minimise() override {
    if (!p_.quiet) p_.outside_.window.minimise();
  }
  void restore() override {
    if (!p_.quiet) p_.outside_.window.restore();
  }
  void maximise() override {
    if (!p_.quiet) p_.outside_.window.maximise();
  }
  // While quiet the table is always told it is not minimised.
  bool isMinimised() const override { return !p_.quiet && p_.outside_.window.isMinimised(); }
  void setTopmost(std::string_view form, bool topmost) override {
    if (!p_.quiet) p_.outside_.window.setTopmost(form, topmost);
  }
  void focus(std::string_view form, std::string_view control, int index) override {
    if (!p_.quiet) p_.outside_.window.focus(form, control, index);
  }
  void startWindowMove() override {
    if (!p_.quiet) p_.outside_.window.startWindowMove();
  }
  void messageBox(std::string_view title, std::string_view text) override {
    if (!p_.quiet) p_.outside_.window.messageBox(title, text);
  }
  // No web pages: they would reach the network.
  void openWebAddress(std::string_view) override {}
  void navigateAdvertisement(int, std::string_view) override {}
  // A replay is no copy of the table: it takes no program folder's place.
  bool anotherInstanceRunning() override { return false; }

 private:
  ReplayPlatform& p_;
};

class ReplayPlatform::Files final : public FilesPort {
 public:
  explicit Files(ReplayPlatform& p) : p_(p) {}
  std::optional<std::string> read(std::string_view name) override { return p_.outside_.files.read(name); }
  bool exists(std::string_view name) override { return p_.outside_.files.exists(name); }
  bool write(std::string_view, std::string_view) override { return refused(); }
  bool append(std::string_view, std::string_view) override { return refused(); }
  bool remove(std::string_view) override { return refused(); }

 private:
  bool refused() {
    // Refused writes report failure to the caller and are counted for writesRefused().
    ++p_.writesRefused_;
    return false;
  }
  ReplayPlatform& p_;
};

class ReplayPlatform::End final : public EndPort {
 public:
  explicit End(ReplayPlatform& p) : p_(p) {}
  void endClient(std::string_view reason) override {
    // The reason is noted even in a quiet run; only the outside end is skipped.
    p_.endReason_ = reason;
    if (!p_.quiet) p_.outside_.end.endClient(reason);
  }

 private:
  ReplayPlatform& p_;
};

struct ReplayPlatform::PortSet {
  // Every adapter except Random is built with a reference to the platform.
  explicit PortSet(ReplayPlatform& p)
      : clock(p), timers(p), events(p), socket(p), lobby(p), sound(p), window(p), files(p), end(p) {}
  Clock clock;
  Timers timers;
  Events events;
  Socket socket;
  Lobby lobby;
  Sound sound;
  Window window;
  Files files;
  End end;
  Random random;
};

ReplayPlatform::ReplayPlatform(OutsidePorts outside)
    : outside_(outside), ports_(std::make_unique<PortSet>(*this)) {}

ReplayPlatform::~ReplayPlatform() = default;

Ports ReplayPlatform::ports() {
  PortSet& p = *ports_;
  // The Ports refer into the PortSet and stay valid only as long as this platform does.
  return Ports{p.socket, p.timers, p.events, p.lobby, p.sound, p.window, p.files, p.clock, p.random, p.end};
}

ReplayPlatform::Timer& ReplayPlatform::timer(std::string_view name) {
  for (Timer& t : timers_)
    if (t.name == name) return t;
  // Kept in name order: timers due at the same moment fire in that order.
  auto at = std::lower_bound(timers_.begin(), timers_.end(), name,
                             [](const Timer& t, std::string_view key) { return t.name < key; });
  // Inserting may move the vector's elements, so a Timer reference taken earlier must not be used
  // after another name is added.
  return *timers_.insert(at, Timer{std::string(name)});
}

bool ReplayPlatform::runNext(std::int64_t limit) {
  Timer* next = nullptr;
  for (Timer& t : timers_)
    if (t.enabled && (next == nullptr || t.due < next->due)) next = &t;
  // False when no timer is enabled or the earliest is due after `limit`; the clock is then left
  // alone.
  if (next == nullptr || next->due > limit) return false;
  now_ = std::max(now_, next->due);
  next->due = now_ + next->interval;
  const std::string name = next->name;  // the list may grow while the timer runs
  // The timer is rescheduled even when no client is attached or the client has ended, so time
  // keeps its course.
  if (client_ != nullptr && !client_->ended()) client_->onTimer(name);
  return true;
}

void ReplayPlatform::advanceTo(std::int64_t ms) {
  while (runNext(ms)) {
  }
  // After the last due timer, the clock lands on `ms`, never moving backwards.
  now_ = std::max(now_, ms);
}

}  // namespace velmora::client::replay
