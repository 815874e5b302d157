// Reconnection: a player whose connection drops during a round keeps its seat
// for a while, and a reconnect login carrying the code of its first login
// and the ServerTag of the last packet it handled takes the seat back and is
// sent every packet it missed.
#include <algorithm>

#include "server/table/packets.h"
#include "server/server.h"
#include "wire/commands.h"

namespace velmora::server {

void Server::holdSeat(PlayerLink& link) {
  const LinkId id = link.id;
  held_.insert(id);
  scheduler_.cancel(link.holdTimer);
  link.holdTimer = scheduler_.after(std::chrono::seconds(settings_.reconnectHoldSeconds), [this, id] {
    onHoldRunOut(id);
  });
  log(link.account + " lost the connection during a round at table " + std::to_string(link.tableIndex) +
      "; the seat is held for " + std::to_string(settings_.reconnectHoldSeconds) + " s");
}

void Server::onHoldRunOut(LinkId id) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  it->second.holdTimer = 0;
  if (it->second.connection != 0) return;
  log(it->second.account + " did not come back; the held seat is given up");
  releaseLink(id, false);
}

void Server::releaseHeldSeats(int tableIndex) {
  std::vector<LinkId> gone;
  for (LinkId id : held_) {
    auto it = links_.find(id);
    if (it != links_.end() && it->second.tableIndex == tableIndex && it->second.connection == 0) gone.push_back(id);
  }
  for (LinkId id : gone) {
    log(links_.at(id).account + " was away when the round ended and leaves the table");
    releaseLink(id, false);
  }
}

void Server::roundEnded(int tableIndex) {
  // Called from inside the table's action: the held players leave once it
  // has finished.
  if (held_.empty()) return;
  asio::post(io_, [this, tableIndex] {
    if (!stopped_) releaseHeldSeats(tableIndex);
  });
}

void Server::refuseReconnect(Session& session, std::uint8_t result, const std::string& why) {
  loopMetrics_.login(LoginResult::ReconnectRefused);
  logFrom(session.address(), "connection " + std::to_string(session.id()) + ": reconnection refused (" + why + ")");
  session.send(reconnectResult(result));
  session.closeAfterSending();
}

void Server::keepClosedStream(PlayerLink& link) {
  const auto now = now_();
  closedStreams_.dropExpired(now);
  closedStreams_.put(link.account, std::move(link.stream), now + std::chrono::seconds(settings_.connectAgainSeconds));
}

// A client whose connection was cut just as its round ended has not seen the
// settlement (or the departure) that ended it: it is still reconnecting, and
// must be told that the round is over rather than be seated anew.
bool Server::sawTheEndOfItsRound(const LoginRequest& login) {
  auto* closed = closedStreams_.find(login.account, now_());
  if (!closed) return false;
  auto missed = closed->value.after(login.serverTag);
  if (!missed) return false;
  return std::none_of(missed->begin(), missed->end(), [](const wire::Packet& p) {
    return p.command() == wire::toByte(wire::Command::Settlement) ||
           p.command() == wire::toByte(wire::Command::Departure);
  });
}

void Server::onReconnectLogin(Session& session, const LoginRequest& login) {
  const bool validName = isValidAccountName(login.account);
  auto online = validName ? online_.find(login.account) : online_.end();
  if (online == online_.end()) {
    // The client keeps byte 4 = 28 in its login packet once it has
    // reconnected, so the lobby's "connect again" may come marked so.
    if (validName && sawTheEndOfItsRound(login) && codes_.redeemConnectAgain(login.account, login.code)) {
      admitPlayer(session, login);
      return;
    }
    refuseReconnect(session, kReconnectNoSeatHeld,
                    "no seat held for '" + (validName ? login.account : std::string("?")) + "'");
    return;
  }
  PlayerLink& link = links_.at(online->second);
  if (link.spectator || !sameCode(link.code, login.code)) {
    refuseReconnect(session, kReconnectNotVerified, "not the code of the first login of '" + link.account + "'");
    return;
  }
  const bool seatHeld = link.tableIndex >= 0 && link.seat >= 0 && tables_[link.tableIndex]->roundInProgress();
  if (!seatHeld) {
    // The round is over. If the server never noticed the old connection
    // drop, the player behind it has given up now: it leaves as well.
    refuseReconnect(session, kReconnectNoSeatHeld, "the round of '" + link.account + "' has ended");
    if (link.connection != 0) releaseLink(link.id, false);
    return;
  }
  auto missed = link.stream.after(login.serverTag);
  if (!missed) {
    refuseReconnect(session, kReconnectTagNotKept,
                    "'" + link.account + "' asked for packets after tag " + std::to_string(login.serverTag) +
                        ", which is not kept; the seat is given up");
    releaseLink(link.id, false);
    return;
  }
  if (Session* old = connectionOf(link)) {
    // The server had not noticed the loss: the new connection takes over.
    old->link = 0;
    old->close();
  }
  scheduler_.cancel(link.holdTimer);
  link.holdTimer = 0;
  held_.erase(link.id);
  link.connection = session.id();
  session.link = link.id;
  forgetUnlogged(session);
  countLoggedIn(session);
  loopMetrics_.login(LoginResult::Reconnected);
  session.send(reconnectResult(kReconnectAccepted));
  session.sendReplay(*missed);
  log(link.account + " reconnected on connection " + std::to_string(session.id()) + " at table " +
      std::to_string(link.tableIndex) + "; " + std::to_string(missed->size()) + " packets sent again");
}

}  // namespace velmora::server
