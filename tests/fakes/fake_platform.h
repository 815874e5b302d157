// Every client port as a deterministic fake on one virtual clock. Nothing
// sleeps: advance() runs the due timers and scheduled events in time order,
// and the core's waits run the same machinery up to their bound.
//
//   FakePlatform fake;
//   auto client = fake.makeClient();     // TableClient wired to the fakes
//   client->load("alice$code$127.0.0.1$8000$T$0$$0$$$");
//   fake.advance(200);                   // ticks, connect, login written
//   fake.socket.written                  // every byte the client sent
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/table_client.h"
#include "client/platform/ports.h"
#include "wire/packet.h"

namespace velmora::fakes {

using client::TableClient;

class FakePlatform;

class FakeClock final : public client::ClockPort {
 public:
  std::int64_t nowMs() const override { return now; }
  client::TimeOfDay timeOfDay() const override;
  std::int64_t now = 0;
  // Wall-clock time at virtual 0, in seconds after midnight.
  int startSecondOfDay = 12 * 3600;
};

class FakeRandom final : public client::RandomPort {
 public:
  std::uint32_t below(std::uint32_t bound) override;
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
};

class FakeTimers final : public client::TimerPort {
 public:
  struct Timer {
    int interval = 0;
    bool enabled = false;
    std::int64_t due = 0;
    std::uint64_t fired = 0;
  };
  explicit FakeTimers(FakeClock& clock) : clock_(clock) {}
  void setInterval(std::string_view name, int milliseconds) override;
  void setEnabled(std::string_view name, bool enabled) override;
  bool isEnabled(std::string_view name) const override;
  std::uint64_t firedCount(std::string_view name) const;

  // A client has a handful of timers and touches one at every tick: a short
  // list, kept in name order, is the cheapest index.
  struct Named {
    std::string name;
    Timer timer;
  };
  std::vector<Named> timers;

 private:
  const Timer* find(std::string_view name) const;
  Timer& slot(std::string_view name);

  FakeClock& clock_;
};

class FakeSocket final : public client::SocketPort {
 public:
  explicit FakeSocket(FakePlatform& platform) : platform_(platform) {}
  void connectTo(std::string_view host, std::uint16_t port) override;
  client::SocketState state() const override { return state_; }
  void send(std::span<const std::uint8_t> bytes) override;
  void close() override;

  // Test side.
  bool acceptConnections = true;  // a connect succeeds after connectDelayMs
  int connectDelayMs = 20;
  std::vector<std::uint8_t> written;  // every byte sent while connected
  std::vector<std::size_t> sendSizes;
  int connectCalls = 0;
  int closeCalls = 0;
  std::string lastHost;
  std::uint16_t lastPort = 0;

  std::size_t packetsWritten() const { return written.size() / wire::kPacketSize; }
  wire::Packet packet(std::size_t i) const;
  // The server's side: bytes arrive at the client now, or the link drops.
  void deliver(std::span<const std::uint8_t> bytes);
  void deliver(const wire::Packet& packet) { deliver(packet.bytes); }
  void dropConnection();

 private:
  FakePlatform& platform_;
  client::SocketState state_ = client::SocketState::Closed;
  std::uint64_t attempt_ = 0;
};

class FakeEventLoop final : public client::EventLoopPort {
 public:
  explicit FakeEventLoop(FakePlatform& platform) : platform_(platform) {}
  bool waitProcessingEvents(const std::function<bool()>& done, std::chrono::milliseconds bound) override;
  void pause(std::chrono::milliseconds duration) override;
  std::vector<std::int64_t> pauses;  // milliseconds of each blocking pause
  int waits = 0;

 private:
  FakePlatform& platform_;
};

class FakeLobby final : public client::LobbyPort {
 public:
  bool lobbyExists() override { return exists; }
  void post(std::uint32_t number) override;
  bool sendSystemCommand(client::LobbyCommand command) override;

  bool exists = true;
  std::vector<std::uint32_t> posted;
  std::vector<client::LobbyCommand> commands;
  int restores() const;
  int minimises() const;
};

// Records every request in order as one log ("open", "play FILE", "loop FILE",
// "stop", "gain N", "close"); `device` decides whether the device works and
// `missing` names files that cannot be loaded.
class FakeSound final : public client::SoundPort {
 public:
  bool open() override;
  void close() override;
  client::SoundResult play(std::string_view file, bool looping) override;
  client::SoundResult stop() override;
  client::SoundResult setGain(int hundredthsOfDecibel) override;

  bool device = true;
  std::vector<std::string> missing;
  bool opened = false;
  std::vector<std::string> log;
  std::vector<std::string> played;  // files that started, in order
  std::string playing;              // the buffer's file while it plays, else empty
  bool looping = false;
  int stops = 0;
  int gain = 0;  // hundredths of a decibel
};

class FakeWindow final : public client::WindowPort {
 public:
  client::ScreenSize screenSize() const override { return screen; }
  void minimise() override { minimised = true, ++minimiseCalls; }
  void restore() override { minimised = false; }
  void maximise() override { minimised = false; }
  bool isMinimised() const override { return minimised; }
  void setTopmost(std::string_view form, bool topmost) override {}
  void focus(std::string_view form, std::string_view control, int index) override { focused = std::string(control); }
  void startWindowMove() override { ++moves; }
  void messageBox(std::string_view title, std::string_view text) override {
    messageBoxes.push_back({std::string(title), std::string(text)});
  }
  void openWebAddress(std::string_view address) override { webAddresses.emplace_back(address); }
  bool anotherInstanceRunning() override { return otherInstance; }
  void navigateAdvertisement(int pane, std::string_view address) override {
    adNavigations.push_back({pane, std::string(address)});
  }

  struct MessageBox {
    std::string title, text;
  };
  client::ScreenSize screen{1024, 768};
  bool minimised = false;
  int minimiseCalls = 0;
  bool otherInstance = false;
  std::string focused;
  int moves = 0;
  std::vector<MessageBox> messageBoxes;
  std::vector<std::string> webAddresses;
  std::vector<std::pair<int, std::string>> adNavigations;
};

class FakeFiles final : public client::FilesPort {
 public:
  std::optional<std::string> read(std::string_view name) override;
  bool write(std::string_view name, std::string_view content) override;
  bool append(std::string_view name, std::string_view content) override;
  bool exists(std::string_view name) override;
  bool remove(std::string_view name) override;
  static std::string normalise(std::string_view name);
  std::map<std::string, std::string> files;
  bool readOnly = false;
  std::size_t bytesWritten = 0;  // by write and append, whatever the file
};

class FakeEnd final : public client::EndPort {
 public:
  void endClient(std::string_view reason) override { reasons.emplace_back(reason); }
  bool ended() const { return !reasons.empty(); }
  std::vector<std::string> reasons;
};

class FakePlatform {
 public:
  FakePlatform();
  client::Ports ports();
  // A client on these fakes; the platform delivers its events to it.
  std::unique_ptr<TableClient> makeClient(client::ClientConfig config = {});
  void attach(TableClient& client) { client_ = &client; }
  TableClient* client() { return client_; }

  // Runs everything due within the next `ms` virtual milliseconds. Pump
  // ticks the client reports idle are taken in one step (skipIdleTicks).
  void advance(std::int64_t ms);
  // Off: advance ticks the pump every 50 ms, idle or not.
  bool skipIdleTicks = true;
  std::uint64_t ticksSkipped = 0;
  // Runs the earliest event due at or before `limit`; false when none is.
  bool runNextEvent(std::int64_t limit);
  // Something the "world" does at a virtual time (server bytes, a lobby message...).
  void schedule(std::int64_t atMs, std::function<void()> action);
  void scheduleIn(std::int64_t delayMs, std::function<void()> action) { schedule(clock.now + delayMs, std::move(action)); }
  // The lobby sends a message to the table.
  void lobbySends(std::uint32_t number);

  FakeClock clock;
  FakeRandom random;
  FakeTimers timers{clock};
  FakeSocket socket{*this};
  FakeEventLoop events{*this};
  FakeLobby lobby;
  FakeSound sound;
  FakeWindow window;
  FakeFiles files;
  FakeEnd end;

 private:
  struct Scheduled {
    std::int64_t at;
    std::uint64_t order;
    std::function<void()> action;
  };
  bool runNext(std::int64_t limit, bool skipIdle);

  std::vector<Scheduled> scheduled_;
  std::uint64_t order_ = 0;
  TableClient* client_ = nullptr;
};

}  // namespace velmora::fakes
