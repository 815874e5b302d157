// One simulated player of the load generator: its own loopback connection
// with one write at a time (queued packets wait their turn, never overlap),
// and, when asked to play, an instant player: it presses start, takes the
// landlord role when asked and answers every turn at once with the bots'
// choice, timing how long the server takes to relay each of its plays. With
// a think time it acts a random time within it after its turn opens (the
// calling answer and the play), as a person does.
#pragma once

#include <asio.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "cards/rules.h"
#include "server/net/packet_cutter.h"
#include "wire/packet.h"

namespace velmora::loadgen {

using Clock = std::chrono::steady_clock;

struct Totals {
  int accepted = 0;
  int refused = 0;
  int closed = 0;
  long packets = 0;
  long settlements = 0;
  Clock::time_point lastLogin;
  // Microseconds from sending a play to receiving its relay.
  std::vector<std::uint32_t> relayMicros;
};

// Milliseconds a player waits before it acts; 0..0 acts at once.
struct ThinkTime {
  int minMs = 0;
  int maxMs = 0;
};

class LoadPlayer : public std::enable_shared_from_this<LoadPlayer> {
 public:
  LoadPlayer(asio::io_context& io, Totals& totals, bool plays, ThinkTime think = {}, std::uint32_t seed = 0);
  // A player seated again after its connection was cut presses start as
  // soon as it knows its seat.
  void startWhenSeated() { startWhenSeated_ = true; }
  // Runs once, when the login is answered or the connection closes before.
  void onLoginSettled(std::function<void()> settled) { loginSettled_ = std::move(settled); }

  asio::ip::tcp::socket& socket() { return socket_; }
  void startReading();
  void send(const wire::Packet& packet);
  void pressStart();
  // The first start press of an open loop: at a random moment within the
  // think time, as people sit down one by one, so that the tables do not
  // deal, and then play, in step.
  void pressStartWithinThinkTime();
  void close();

  bool loggedIn() const { return loggedIn_; }
  bool closed() const { return closed_; }
  // Its first deal has come: the table client sends no keep-alive from then on.
  bool dealt() const { return dealt_; }
  int mask() const { return mask_; }

 private:
  void waitForBytes();
  void readAvailable();
  void writeNext();
  void onPacket(const wire::Packet& p);
  void play(const wire::Packet& relay);
  // Sends the packet now, or after the think time.
  void act(const wire::Packet& packet, bool timed);
  void loginSettled();

  asio::ip::tcp::socket socket_;
  Totals& totals_;
  bool plays_;
  server::PacketCutter incoming_;
  std::deque<wire::Packet> outgoing_;
  bool writing_ = false;
  bool loggedIn_ = false;
  bool closed_ = false;
  bool dealt_ = false;
  int mask_ = 0;
  std::vector<cards::CardValue> hand_;
  cards::WildFacts wild_{};
  cards::LastPlay last_{};
  // Cards left per seat (index by mask 1, 2, 4 -> 0, 1, 2): the play that
  // empties a hand ends the round, and nobody is to play after it.
  std::array<int, 3> cardsLeft_{};
  bool awaitingRelay_ = false;
  bool startWhenSeated_ = false;
  Clock::time_point playSentAt_;
  std::function<void()> loginSettled_;
  ThinkTime think_;
  std::minstd_rand random_;
  asio::steady_timer thinkTimer_;
};

}  // namespace velmora::loadgen
