/*
 * Simulates one table client on an asio loop. Bytes read in bursts go through a PacketCutter to
 * onPacket, which tracks login, seat mask, hand, wild facts, the last play and the cards left per
 * seat. When the player is asked to play, play() chooses with the bots and act() sends, at once or
 * after a random think delay. Outgoing packets queue in outgoing_ and are written one at a time.
 * Every async handler holds shared_from_this, and closed_ makes the pending ones do nothing after
 * a close.
 */
#include "load_player.h"

#include <algorithm>

#include "bots/policy.h"
#include "server/table/play_judge.h"
#include "wire/byte_order.h"

namespace velmora::loadgen {
namespace {

using cards::CardValue;
using wire::Packet;

// Maps the seat masks 1, 2 and 4 to indexes 0, 1 and 2. Any other value maps to 0.
int indexOfMask(int mask) { return mask == 4 ? 2 : mask == 2 ? 1 : 0; }

// Reads count little-endian 32-bit card values, four bytes apart, starting at offset.
std::vector<CardValue> cardsAt(const Packet& p, std::size_t offset, int count) {
  std::vector<CardValue> out;
  for (int k = 0; k < count; ++k) out.push_back(static_cast<CardValue>(wire::u32le(p, offset + 4 * k)));
  return out;
}

}  // namespace

LoadPlayer::LoadPlayer(asio::io_context& io, Totals& totals, bool plays, ThinkTime think, std::uint32_t seed)
    : socket_(io), totals_(totals), plays_(plays), think_(think), random_(seed + 1), thinkTimer_(io) {}

// playSentAt_ is stamped only when the packet really goes out, so a relay time leaves out the
// think delay.
void LoadPlayer::act(const Packet& packet, bool timed) {
  if (think_.maxMs <= 0) {
    send(packet);
    if (timed) {
      awaitingRelay_ = true;
      playSentAt_ = Clock::now();
    }
    return;
  }
  const int ms = std::uniform_int_distribution<int>(think_.minMs, think_.maxMs)(random_);
  thinkTimer_.expires_after(std::chrono::milliseconds(ms));
  // thinkTimer_ is shared, and expires_after cancels any pending wait, so only the latest delayed
  // action is sent.
  thinkTimer_.async_wait([self = shared_from_this(), packet, timed](const std::error_code& ec) {
    if (ec || self->closed_) return;
    self->send(packet);
    if (timed) {
      self->awaitingRelay_ = true;
      self->playSentAt_ = Clock::now();
    }
  });
}

// As the server reads: wait until the socket holds bytes, then take all of
// them in one call, so the generator costs one read per burst of packets.
void LoadPlayer::startReading() {
  std::error_code ignored;
  socket_.non_blocking(true, ignored);
  waitForBytes();
}

void LoadPlayer::waitForBytes() {
  socket_.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](const std::error_code& ec) {
    if (ec) {
      if (!self->closed_) ++self->totals_.closed;
      self->closed_ = true;
      self->loginSettled();
      return;
    }
    self->readAvailable();
  });
}

void LoadPlayer::readAvailable() {
  const std::span<std::uint8_t> buffer = server::loopReadBuffer();
  std::error_code ec;
  const std::size_t n = socket_.read_some(asio::buffer(buffer.data(), buffer.size()), ec);
  // The readiness was spurious or already consumed, so the player waits again instead of treating
  // it as an error.
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    waitForBytes();
    return;
  }
  if (ec) {
    if (!closed_) ++totals_.closed;
    closed_ = true;
    loginSettled();
    return;
  }
  // The callback returns false once closed_ is set, so cutting stops after a packet that closed
  // the player.
  totals_.packets += static_cast<long>(incoming_.feed(buffer.first(n), [this](const Packet& p) {
    onPacket(p);
    return !closed_;
  }));
  if (closed_) return;
  // A short read means the socket was drained. A full buffer may leave bytes behind, so the read
  // is repeated through post, which lets other handlers run in between.
  if (n < buffer.size()) {
    waitForBytes();
    return;
  }
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (!self->closed_) self->readAvailable();
  });
}

void LoadPlayer::send(const Packet& packet) {
  if (closed_) return;
  outgoing_.push_back(packet);
  if (!writing_) writeNext();
}

void LoadPlayer::writeNext() {
  if (outgoing_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  // The front packet is popped only in the handler, so its bytes stay alive until the write
  // completes. On error the queue is emptied.
  asio::async_write(socket_, asio::buffer(outgoing_.front().bytes),
                    [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                      self->outgoing_.pop_front();
                      if (ec) {
                        self->outgoing_.clear();
                        self->writing_ = false;
                        return;
                      }
                      self->writeNext();
                    });
}

// The callback is moved out and cleared before it is called, so it runs at most once even if it
// re-enters this method.
void LoadPlayer::loginSettled() {
  if (!loginSettled_) return;
  auto settled = std::move(loginSettled_);
  loginSettled_ = nullptr;
  settled();
}

void LoadPlayer::pressStart() {
  Packet start = Packet::withCommand(16, static_cast<std::uint8_t>(mask_));
  start.setSubCommand(1);
  send(start);
}

void LoadPlayer::pressStartWithinThinkTime() {
  if (think_.maxMs <= 0) {
    pressStart();
    return;
  }
  const int ms = std::uniform_int_distribution<int>(0, think_.maxMs)(random_);
  thinkTimer_.expires_after(std::chrono::milliseconds(ms));
  thinkTimer_.async_wait([self = shared_from_this()](const std::error_code& ec) {
    if (!ec && !self->closed_) self->pressStart();
  });
}

void LoadPlayer::close() {
  std::error_code ignored;
  socket_.close(ignored);
  thinkTimer_.cancel();
  closed_ = true;
}

void LoadPlayer::onPacket(const Packet& p) {
  switch (p.command()) {
    case 18:
      loginSettled();
      if (p.subCommand() == 1) {
        loggedIn_ = true;
        ++totals_.accepted;
        totals_.lastLogin = Clock::now();
      } else {
        ++totals_.refused;
      }
      break;
    case 20:
      // The mask is taken only from the first such packet, and a player set to start when seated
      // presses start then.
      if (mask_ == 0) {
        mask_ = p[6] & 7;
        if (startWhenSeated_) pressStart();
      }
      break;
    case 1:
      dealt_ = true;
      hand_ = cardsAt(p, 16, 17);
      wild_ = cards::WildFactsFromDeal(wire::i32be(p, 8), p[96]);
      last_ = {};
      // Each seat starts a deal with 17 cards. Later, a packet 3 with p[11] equal to 16 adds three
      // cards to the seat in p[9].
      cardsLeft_ = {17, 17, 17};
      break;
    case 3:
      if (!plays_) break;
      if (p[11] == 16) cardsLeft_[indexOfMask(p[9] & 7)] += 3;
      if (p[11] == 16 && p[9] == mask_) {
        for (CardValue c : cardsAt(p, 16, 3)) hand_.push_back(c);
      } else if (p[15] != 0 && p[15] != 250 && (p[6] & 7) == mask_) {
        Packet take = Packet::withCommand(3, static_cast<std::uint8_t>(mask_));
        take.setSubCommand(16);
        act(take, false);
      }
      break;
    case 6:
      if (plays_) play(p);
      break;
    case 9:
      // Cancelling the timer drops a delayed play that would otherwise reach the table after the
      // round ended.
      thinkTimer_.cancel();  // nobody acts after the round's end
      awaitingRelay_ = false;
      ++totals_.settlements;
      // After a settlement the next start is pressed at once, without any think delay.
      if (plays_) pressStart();
      break;
    default:
      break;
  }
}

void LoadPlayer::play(const Packet& p) {
  const int count = p[17];
  // The relay of this player's own play ends the timing started in act().
  if ((p[6] & 7) == mask_ && awaitingRelay_) {
    awaitingRelay_ = false;
    totals_.relayMicros.push_back(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - playSentAt_).count()));
  }
  if (count > 0) {
    cards::LastPlay play;
    play.type = static_cast<cards::ComboType>(p[18]);
    play.count = count;
    // Ranks are stored for at most kMaxPlayCards cards. Cards relayed for this player are removed
    // from its hand by id.
    for (int j = 0; j < count && j < cards::kMaxPlayCards; ++j) {
      CardValue c = static_cast<CardValue>(wire::u32le(p, 20 + 4 * j));
      play.ranks[j] = cards::EffectiveRankOf(c);
      if ((p[6] & 7) == mask_)
        std::erase_if(hand_, [&](CardValue h) { return cards::CardIdOf(h) == cards::CardIdOf(c); });
    }
    last_ = play;
  }
  // Sub-command 1 clears the last play, so the next choice is made as a lead.
  if (p.subCommand() == 1) last_ = {};
  int& actorLeft = cardsLeft_[indexOfMask(p[6] & 7)];
  actorLeft -= count;
  // The play that empties the actor's hand ends the round, so no answer is sent.
  if (actorLeft <= 0) return;  // the round is over
  // A turn is answered only when p[11] names this player's mask and it still holds cards.
  if (p[11] == mask_ && !hand_.empty()) {
    bots::PlayView view;
    view.hand = hand_;
    view.wild = wild_;
    view.last = last_;
    act(server::playPacketFor(bots::ChoosePlay(view), mask_), true);
  }
}

}  // namespace velmora::loadgen
