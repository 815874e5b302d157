/*
 * Implements the fakes behind each client port, all driven by one virtual clock in FakePlatform.
 * Connection attempts and other world actions are queued as scheduled events, and FakeTimers keeps
 * the client's named timers in name order. runNext picks the earliest scheduled event or enabled
 * timer within a limit, moves the clock to it and runs it; advance and the event loop's waits both
 * repeat it. The sound, lobby and file fakes record each request and answer from fields the test
 * sets.
 */
#include "fakes/fake_platform.h"

#include "client/platform/timer_port.h"

#include <algorithm>
#include <limits>

namespace velmora::fakes {

// Virtual seconds are added to startSecondOfDay and wrapped at 86400. For example, a start of
// 43200 and now of 3,725,000 ms give 46925 s, which is 13:02:05.
client::TimeOfDay FakeClock::timeOfDay() const {
  const std::int64_t secs = (startSecondOfDay + now / 1000) % 86400;
  return {static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60)};
}

// A bound of 0 returns 0 instead of dividing by zero. Each call steps a 64-bit linear congruential
// state and takes its bits from 33 up, modulo bound, so the same starting state repeats the same
// sequence.
std::uint32_t FakeRandom::below(std::uint32_t bound) {
  if (bound == 0) return 0;
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<std::uint32_t>((state >> 33) % bound);
}

// ---- timers ------------------------------------------------------------------

// Every pump tick looks its timer up twice: compared by hand, the names cost
// no call into the (sanitizers' intercepted) memcmp.
const FakeTimers::Timer* FakeTimers::find(std::string_view name) const {
  // Lengths are compared first, so the byte loop never runs past either name. A name matches only
  // when every byte is equal.
  for (const Named& n : timers) {
    if (n.name.size() != name.size()) continue;
    const char* a = n.name.data();
    const char* b = name.data();
    const char* end = b + name.size();
    while (b != end && *a == *b) ++a, ++b;
    if (b == end) return &n.timer;
  }
  return nullptr;
}

// Returns the existing timer, or inserts a disabled one with interval 0 at its sorted place. The
// insertion can move other entries, which invalidates references into timers.
FakeTimers::Timer& FakeTimers::slot(std::string_view name) {
  if (const Timer* t = find(name)) return const_cast<Timer&>(*t);
  // Kept in name order: timers due at the same moment fire in that order.
  auto at = std::lower_bound(timers.begin(), timers.end(), name,
                             [](const Named& n, std::string_view key) { return n.name < key; });
  return timers.insert(at, Named{std::string(name), {}})->timer;
}

// The interval is clamped to at least 1 ms, so a timer never falls due again at the same instant.
// An enabled timer starts a fresh period from now; a disabled one only stores the interval.
void FakeTimers::setInterval(std::string_view name, int milliseconds) {
  Timer& t = slot(name);
  t.interval = std::max(1, milliseconds);
  if (t.enabled) t.due = clock_.now + t.interval;
}

// Only a change from off to on sets a due time. Enabling a timer that is already on keeps its
// current due time.
void FakeTimers::setEnabled(std::string_view name, bool enabled) {
  Timer& t = slot(name);
  if (t.interval == 0) t.interval = 1;
  if (enabled && !t.enabled) t.due = clock_.now + t.interval;
  t.enabled = enabled;
}

// find is used rather than slot, so asking about an unknown name reports it disabled and creates
// no timer.
bool FakeTimers::isEnabled(std::string_view name) const {
  const Timer* t = find(name);
  return t && t->enabled;
}

std::uint64_t FakeTimers::firedCount(std::string_view name) const {
  const Timer* t = find(name);
  return t ? t->fired : 0;
}

// ---- socket ------------------------------------------------------------------

void FakeSocket::connectTo(std::string_view host, std::uint16_t port) {
  // Each call takes a new attempt number, and the scheduled completion checks it. A close, a drop
  // or a later connect in between turns the earlier completion into a no-op. acceptConnections is
  // read now, so changing it afterwards does not affect this attempt.
  ++connectCalls;
  lastHost = host;
  lastPort = port;
  state_ = client::SocketState::Connecting;
  const std::uint64_t attempt = ++attempt_;
  const bool accept = acceptConnections;
  platform_.scheduleIn(connectDelayMs, [this, attempt, accept] {
    if (attempt != attempt_ || state_ != client::SocketState::Connecting) return;
    if (accept) {
      state_ = client::SocketState::Connected;
      if (platform_.client()) platform_.client()->onSocketConnected();
    } else {
      state_ = client::SocketState::Closed;  // refused: no event but the state
    }
  });
}

// Bytes sent while the socket is not connected are dropped unrecorded. sendSizes keeps each call's
// length, so tests can see how the writes were split.
void FakeSocket::send(std::span<const std::uint8_t> bytes) {
  if (state_ != client::SocketState::Connected) return;
  written.insert(written.end(), bytes.begin(), bytes.end());
  sendSizes.push_back(bytes.size());
}

// Unlike dropConnection, this does not notify the client.
void FakeSocket::close() {
  ++closeCalls;
  ++attempt_;  // a connect in progress never completes
  state_ = client::SocketState::Closed;
}

// Packet i is the bytes from i times kPacketSize up to the next multiple in written.
wire::Packet FakeSocket::packet(std::size_t i) const {
  return wire::Packet::fromBytes(std::span(written).subspan(i * wire::kPacketSize, wire::kPacketSize));
}

// With no client attached, the bytes go nowhere.
void FakeSocket::deliver(std::span<const std::uint8_t> bytes) {
  if (platform_.client()) platform_.client()->onSocketData(bytes);
}

// Invalidates any pending connect, as close does, and also tells the client through
// onSocketClosed.
void FakeSocket::dropConnection() {
  ++attempt_;
  state_ = client::SocketState::Closed;
  if (platform_.client()) platform_.client()->onSocketClosed();
}

// ---- event loop ----------------------------------------------------------------

bool FakeEventLoop::waitProcessingEvents(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  // Runs events one at a time up to now plus bound, checking done after each one, with no
  // idle-tick skipping. When nothing more is due, the clock jumps to the deadline. For example,
  // from now 1000 with a bound of 300, every event up to 1300 runs and then the clock reads 1300.
  ++waits;
  const std::int64_t deadline = platform_.clock.now + bound.count();
  while (!done()) {
    if (!platform_.runNextEvent(deadline)) {
      platform_.clock.now = std::max(platform_.clock.now, deadline);
      return done();
    }
  }
  return true;
}

// Moves the clock without running anything. Timers that fell due meanwhile fire at the next
// advance, at the current time.
void FakeEventLoop::pause(std::chrono::milliseconds duration) {
  pauses.push_back(duration.count());
  platform_.clock.now += duration.count();
}

// ---- lobby -------------------------------------------------------------------------

void FakeLobby::post(std::uint32_t number) {
  // A message posted while the lobby does not exist is not recorded.
  if (exists) posted.push_back(number);
}

bool FakeLobby::sendSystemCommand(client::LobbyCommand command) {
  if (!exists) return false;
  commands.push_back(command);
  return true;
}

int FakeLobby::restores() const {
  return static_cast<int>(std::count(commands.begin(), commands.end(), client::LobbyCommand::Restore));
}

int FakeLobby::minimises() const {
  return static_cast<int>(std::count(commands.begin(), commands.end(), client::LobbyCommand::Minimise));
}

// ---- files ---------------------------------------------------------------------------

// As the Qt port: a name starting with '/' is an absolute path and is kept
// as given; any other is relative to the program folder.
std::string FakeFiles::normalise(std::string_view name) {
  // Absoluteness is decided before backslashes are replaced. So "\dir\a" becomes "dir/a", while
  // "/a\b" stays absolute as "/a/b".
  const bool absolute = !name.empty() && name.front() == '/';
  std::string n(name);
  std::replace(n.begin(), n.end(), '\\', '/');
  if (!absolute)
    while (!n.empty() && n.front() == '/') n.erase(n.begin());
  return n;
}

std::optional<std::string> FakeFiles::read(std::string_view name) {
  auto it = files.find(normalise(name));
  if (it == files.end()) return std::nullopt;
  return it->second;
}

// In read-only mode this refuses without counting bytes. Otherwise write replaces the whole file,
// while append creates the file or extends it.
bool FakeFiles::write(std::string_view name, std::string_view content) {
  if (readOnly) return false;
  bytesWritten += content.size();
  files[normalise(name)] = content;
  return true;
}

bool FakeFiles::append(std::string_view name, std::string_view content) {
  if (readOnly) return false;
  bytesWritten += content.size();
  files[normalise(name)] += content;
  return true;
}

bool FakeFiles::exists(std::string_view name) { return files.count(normalise(name)) != 0; }

bool FakeFiles::remove(std::string_view name) {
  if (readOnly) return false;
  // Returns false both in read-only mode and when the file is absent.
  return files.erase(normalise(name)) != 0;
}

// ---- platform --------------------------------------------------------------------------

FakePlatform::FakePlatform() = default;

client::Ports FakePlatform::ports() {
  return client::Ports{socket, timers, events, lobby, sound, window, files, clock, random, end};
}

// attach overwrites client_, so events go to whichever client was made or attached last.
std::unique_ptr<TableClient> FakePlatform::makeClient(client::ClientConfig config) {
  auto c = std::make_unique<TableClient>(ports(), std::move(config));
  attach(*c);
  return c;
}

void FakePlatform::schedule(std::int64_t atMs, std::function<void()> action) {
  // order_ records insertion order, so events due at the same time run first in, first out.
  scheduled_.push_back({atMs, order_++, std::move(action)});
}

void FakePlatform::lobbySends(std::uint32_t number) {
  if (client_) client_->onLobbyMessage(number);
}

bool FakePlatform::runNextEvent(std::int64_t limit) { return runNext(limit, false); }

bool FakePlatform::runNext(std::int64_t limit, bool skipIdle) {
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  // The earliest world event and the earliest timer; world events first on a tie.
  auto world = std::min_element(scheduled_.begin(), scheduled_.end(), [](const Scheduled& a, const Scheduled& b) {
    return a.at != b.at ? a.at < b.at : a.order < b.order;
  });
  std::int64_t worldAt = world == scheduled_.end() ? kNone : world->at;

  FakeTimers::Named* next = nullptr;
  std::int64_t timerAt = kNone, secondTimerAt = kNone;
  // Strict < keeps the first of several timers due together, which is the name order slot
  // maintains. secondTimerAt bounds the idle skip below.
  for (FakeTimers::Named& n : timers.timers) {
    if (!n.timer.enabled) continue;
    if (n.timer.due < timerAt) {
      secondTimerAt = timerAt;
      timerAt = n.timer.due;
      next = &n;
    } else if (n.timer.due < secondTimerAt) {
      secondTimerAt = n.timer.due;
    }
  }
  // When nothing is due by the limit, the clock is left unchanged; advance then sets it to its
  // target.
  if (std::min(worldAt, timerAt) > limit) return false;

  // Idle pump ticks up to the next other event, all in one step. Inside a
  // wait of the client every event is run on its own: the wait looks at its
  // condition after each one.
  if (skipIdle && skipIdleTicks && client_ && timerAt < worldAt && next->name == client::timer::kBong) {
    const std::uint64_t idle = client_->idlePumpTicks();
    // Worked example: timerAt 1000, interval 50, limit 1400, worldAt 1200 and no second timer.
    // Then last is 1199, fit is 199/50+1 = 4, and with 10 idle ticks the clock goes to 1150 with
    // the next tick due at 1200. The world event also at 1200 then wins the tie.
    const std::int64_t last = std::min({limit, worldAt - 1, secondTimerAt - 1});
    const std::int64_t interval = next->timer.interval;
    // A single tick falls through to the ordinary path, which calls onTimer.
    if (idle > 1 && last >= timerAt) {
      const auto fit = static_cast<std::uint64_t>((last - timerAt) / interval) + 1;
      const std::uint64_t ticks = std::min(idle, fit);
      if (ticks > 1) {
        FakeTimers::Timer& t = next->timer;
        clock.now = std::max(clock.now, timerAt + static_cast<std::int64_t>(ticks - 1) * interval);
        t.due = clock.now + interval;
        t.fired += ticks;
        ticksSkipped += ticks;
        client_->skipIdlePumpTicks(ticks);
        return true;
      }
    }
  }

  // On a tie the world event runs first. The action is moved out and erased before it runs,
  // because it may schedule new events, which would invalidate the iterator.
  if (worldAt <= timerAt) {
    std::function<void()> action = std::move(world->action);
    scheduled_.erase(world);
    clock.now = std::max(clock.now, worldAt);
    action();
    return true;
  }
  // The clock never goes back. An overdue timer fires at the current time, and its next due time
  // counts from then, so missed periods are not replayed as a burst.
  clock.now = std::max(clock.now, timerAt);
  FakeTimers::Timer& t = next->timer;
  t.due = clock.now + t.interval;
  ++t.fired;
  // A copy: the client may add timers while it handles this one.
  const std::string name = next->name;
  if (client_) client_->onTimer(name);
  return true;
}

// Events that actions schedule inside the window also run in this call. The clock ends at the
// target even if the last event came earlier.
void FakePlatform::advance(std::int64_t ms) {
  const std::int64_t target = clock.now + ms;
  while (runNext(target, true)) {
  }
  clock.now = std::max(clock.now, target);
}

}  // namespace velmora::fakes

namespace velmora::fakes {

bool FakeSound::open() {
  log.emplace_back("open");
  // Opening succeeds only when device is set.
  opened = device;
  return opened;
}

void FakeSound::close() {
  log.emplace_back("close");
  opened = false;
  playing.clear();
}

client::SoundResult FakeSound::play(std::string_view file, bool loop) {
  log.push_back((loop ? "loop " : "play ") + std::string(file));
  // playing is cleared first, so a failed play leaves nothing playing. Only files that actually
  // start are added to played, and missing names must match exactly.
  playing.clear();
  if (!device) return client::SoundResult::DeviceFailed;
  for (const std::string& m : missing)
    if (m == file) return client::SoundResult::FileUnavailable;
  playing = file;
  looping = loop;
  played.emplace_back(file);
  return client::SoundResult::Done;
}

client::SoundResult FakeSound::stop() {
  log.emplace_back("stop");
  // stops is counted and playing is cleared even when the device fails.
  ++stops;
  playing.clear();
  return device ? client::SoundResult::Done : client::SoundResult::DeviceFailed;
}

client::SoundResult FakeSound::setGain(int hundredthsOfDecibel) {
  log.push_back("gain " + std::to_string(hundredthsOfDecibel));
  // The stored gain is kept when the device fails.
  if (!device) return client::SoundResult::DeviceFailed;
  gain = hundredthsOfDecibel;
  return client::SoundResult::Done;
}

}  // namespace velmora::fakes
