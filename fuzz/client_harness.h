// A table client on the deterministic fake ports, driven by a fuzzer's bytes
// as the server, the lobby and the player would drive it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <new>
#include <string_view>

#include "fakes/fake_platform.h"
#include "fuzz_input.h"
#include "wire/commands.h"
#include "wire/packet.h"

namespace velmora::fuzzing {

inline constexpr std::string_view kLaunchLine = "alice$code123$127.0.0.1$8000$Table 1$0$$0$$$";

// Every command the server sends; an index past the list stands for a raw
// command byte, so unknown numbers are tried too.
inline constexpr std::uint8_t kServerCommands[] = {1, 2, 3, 4, 6, 9, 16, 18, 19, 20, 21, 22, 23, 29};

// A packet from the input: a command, then a body of any length from byte 4
// on, zeros after it. Short bodies keep the inputs small; 255 means a full
// packet.
inline wire::Packet NextServerPacket(FuzzInput& in) {
  const std::uint8_t pick = in.Byte();
  const std::uint8_t command = pick < std::size(kServerCommands) * 16
                                   ? kServerCommands[pick % std::size(kServerCommands)]
                                   : in.Byte();
  std::size_t length = in.Byte();
  if (length == 255) length = wire::kPacketSize - 4;
  wire::Packet p;
  const auto body = in.Take(length);
  std::copy(body.begin(), body.end(), p.bytes.begin() + 4);
  p.setCommand(command);
  return p;
}

// The numbers the lobby posts, or any number at all.
inline std::uint32_t NextLobbyMessage(FuzzInput& in) {
  static constexpr std::uint32_t kKnown[] = {22, 771, 1024, 1125, 1126, 1127, 274};
  const std::uint8_t pick = in.Byte();
  return pick < 224 ? kKnown[pick % std::size(kKnown)] : in.Word();
}

// One client per input, built fresh by its constructor every time, in the
// same storage: a table client is large, and a new allocation of that size for
// every input costs the sanitizer's allocator more than the input itself.
class ClientUnderFuzz {
 public:
  explicit ClientUnderFuzz(bool packetLog) {
    Require(!storageInUse);
    storageInUse = true;
    client_ = new (storage) client::TableClient(fake.ports(), {.packetLog = packetLog});
    fake.attach(*client_);
  }
  ~ClientUnderFuzz() {
    client_->~TableClient();
    storageInUse = false;
  }
  ClientUnderFuzz(const ClientUnderFuzz&) = delete;
  ClientUnderFuzz& operator=(const ClientUnderFuzz&) = delete;

  client::TableClient& client() { return *client_; }
  bool ended() const { return client_->ended(); }

  void launch() {
    client_->load(kLaunchLine);
    fake.advance(300);
  }
  void logIn() {
    wire::Packet accepted = wire::Packet::withCommand(wire::toByte(wire::Command::Login));
    accepted.setSubCommand(wire::kLoginAccepted);
    accepted[11] = 20;
    receive(accepted);
  }
  // Through the socket, the receive ring and the pump.
  void receive(const wire::Packet& p) {
    fake.socket.deliver(p);
    fake.advance(100);
  }
  void receiveBytes(std::span<const std::uint8_t> bytes) {
    fake.socket.deliver(bytes);
    fake.advance(50);
  }

  // A long wait of the input's choosing. Table time is what an input costs
  // (every 50 ms is a tick of the pump), so one input gets a minute and a
  // half of long waits in all: enough for any clock, wait or time-out of the
  // client to run out, without a long input spending its run ticking.
  void wait(std::int64_t ms) {
    const std::int64_t step = std::min(ms, waitBudgetMs_);
    waitBudgetMs_ -= step;
    fake.advance(step);
  }

  // A click of the player on one of the table's game controls.
  void click(FuzzInput& in) {
    struct Target {
      std::string_view form, name;
      int indices;
    };
    static constexpr Target kTargets[] = {
        {"MainForm", "cardImage0", 21}, {"MainForm", "Operation", 4}, {"MainForm", "btnCallLandlord", 2},
        {"MainForm", "btnCallOption", 2}, {"MainForm", "btnJiaofen", 4}, {"MainForm", "ChuPai", 1},
        {"MainForm", "AnNiu", 8},         {"MainForm", "OK", 3},         {"frmSelect", "lbSelect", 1},
        {"frmSelect", "lbNext", 1},        {"frmSelect", "lbCancel", 1},  {"MainForm", "Tou", 3},
    };
    const Target& t = kTargets[in.Byte() % std::size(kTargets)];
    const client::ControlRef control{t.form, t.name, in.Byte() % t.indices};
    client_->onLeftButtonDown(control, 1, 1);
    client_->onLeftButtonUp(control);
    client_->onLeftClick(control);
  }

  // The fault path (a packet value the client cannot take) is a sound end.
  // Any other exception reaching an entry point means a handler used a
  // value it had not checked.
  void checkEnd() const {
    if (ended()) Require(client_->endReason().rfind("run-time fault", 0) != 0);
  }

  fakes::FakePlatform fake;

 private:
  alignas(client::TableClient) static inline std::byte storage[sizeof(client::TableClient)];
  static inline bool storageInUse = false;
  client::TableClient* client_ = nullptr;
  std::int64_t waitBudgetMs_ = 90'000;
};

// The client dispatch target's scenario: the first byte sets the client up
// (launched or not, logged in or not, bit 4: the packet log on, read by the
// caller that builds the client), every later step is a packet whole or in
// pieces, time passing, a lobby message, a lost connection or a click.
inline void PlayClientScenario(ClientUnderFuzz& c, FuzzInput& in) {
  const std::uint8_t setup = in.Byte();
  if (!(setup & 1)) c.launch();  // mostly launched: an unloaded client ignores packets
  if (!(setup & 3)) c.logIn();

  while (!in.empty() && !c.ended()) {
    switch (in.Byte() % 10) {
      case 0:
      case 1:
      case 2:
        c.receive(NextServerPacket(in));
        break;
      case 3:
        c.client().onServerPacket(NextServerPacket(in));
        break;
      case 4:  // packets split anywhere by the network
        c.receiveBytes(in.Take(in.Byte()));
        break;
      case 5:  // up to a minute: clocks run out, waits time out
        c.wait(in.Byte() * 250);
        break;
      case 6:
        c.fake.lobbySends(NextLobbyMessage(in));
        break;
      case 7:
        c.fake.socket.dropConnection();
        c.wait(in.Byte() * 100);
        break;
      case 8:
      case 9:
        c.click(in);
        break;
    }
    c.checkEnd();
  }
  c.checkEnd();
}

}  // namespace velmora::fuzzing
