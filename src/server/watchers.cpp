// Spectators: a code from the lobby API's watch request admits one login
// that follows one seat of a running table. The spectator is sent what that
// seat is sent, less what it must not see (watcher_view.h); nothing it
// sends reaches the table.
#include "server/table/packets.h"
#include "server/server.h"
#include "server/table/watcher_view.h"
#include "wire/commands.h"

namespace velmora::server {

void Server::admitSpectator(Session& session, const LoginRequest& login, int tableIndex, int seat) {
  // A table counts as running while any seat is occupied; the index is range-checked before
  // tables_ is indexed.
  const bool running = tableIndex >= 0 && tableIndex < static_cast<int>(tables_.size()) &&
                       tables_[tableIndex]->occupiedCount() > 0;
  // Seats run 0 to 2. Any other seat, like a closed table, refuses the login before any link or
  // spectator entry exists.
  if (!running || seat < 0 || seat > 2) {
    refuseLogin(session, wire::kLoginRefused, "watch login refused for '" + login.account + "': the table has closed");
    return;
  }
  store_->post([name = login.account](AccountStore& s) { s.findOrCreate(name); });
  loopMetrics_.login(LoginResult::Watching);
  PlayerLink& link = newLink(session, login);
  link.spectator = true;
  link.tableIndex = tableIndex;
  link.seat = seat;
  // This entry is how watched() and tellSpectatorsOfLeaving() find the spectator.
  spectators_[tableIndex].push_back(link.id);
  log(link.account + " watches table " + std::to_string(tableIndex) + " seat " + std::to_string(seat) +
      " on connection " + std::to_string(session.id()));

  LoginResultFields result;
  result.result = wire::kLoginAccepted;
  // The client counts the watched player's turns it cannot play as missed
  // and would hide itself after the limit: a spectator gets none.
  result.missedTurnLimit = 0;
  result.clockSeconds = static_cast<std::uint8_t>(settings_.table.turnClockSeconds);
  result.advert1 = settings_.advert1;
  result.advert2 = settings_.advert2;
  sendToLink(link, loginResult(result));
  const Table& table = *tables_[tableIndex];
  // Every occupied seat is announced with the watched seat as the viewpoint, so the screen matches
  // that player's.
  for (int other = 0; other < 3; ++other)
    if (table.occupied(other)) sendToLink(link, seatInfo(table.account(other), other, table.ready(other), seat));
  // The login ends here between rounds, or when watched() has never grown roundsSoFar_ to this
  // table.
  if (!table.roundInProgress() || tableIndex >= static_cast<int>(roundsSoFar_.size())) return;
  // Come in during a round: the round so far as the watched seat saw it,
  // at the pace the client can take it.
  std::vector<wire::Packet> soFar;
  for (const wire::Packet& sent : roundsSoFar_[tableIndex].of(seat))
    if (auto copy = spectatorCopy(sent)) soFar.push_back(numberForLink(link, *copy));
  log(link.account + " watches from the middle of the round; " + std::to_string(soFar.size()) +
      " packets of the round so far");
  session.sendReplay(soFar);
}

void Server::forgetSpectator(PlayerLink& link) {
  auto watchers = spectators_.find(link.tableIndex);
  if (watchers != spectators_.end()) {
    // Dropping the last spectator drops the table's entry, so later lookups stop at find().
    std::erase(watchers->second, link.id);
    if (watchers->second.empty()) spectators_.erase(watchers);
  }
  log(link.account + " no longer watches table " + std::to_string(link.tableIndex));
  // The seat it watched is not its own to give up.
  link.tableIndex = -1;
  link.seat = -1;
  releaseLink(link.id, false);
}

void Server::watched(int tableIndex, int seat, const wire::Packet& packet) {
  if (tableIndex < 0) return;
  // The record grows on demand: a first packet for table 3, with two tables recorded, resizes it
  // to four.
  if (tableIndex >= static_cast<int>(roundsSoFar_.size())) roundsSoFar_.resize(tableIndex + 1);
  // Every seat's packets are recorded even with nobody watching, so a later spectator can be
  // replayed the round so far.
  roundsSoFar_[tableIndex].note(seat, packet);
  auto watchers = spectators_.find(tableIndex);
  if (watchers == spectators_.end()) return;
  std::optional<wire::Packet> copy;
  for (LinkId id : watchers->second) {
    auto it = links_.find(id);
    if (it == links_.end() || it->second.seat != seat) continue;
    // The filtered copy is made once, at the first spectator of this seat, and reused for the
    // rest. If spectatorCopy yields nothing, no spectator gets the packet.
    if (!copy) copy = spectatorCopy(packet);
    if (!copy) return;
    sendToLink(it->second, *copy);
  }
}

void Server::tellSpectatorsOfLeaving(int tableIndex, int seat, const std::string& account, bool midRound) {
  auto watchers = spectators_.find(tableIndex);
  if (watchers == spectators_.end()) return;
  // Mid-round, the leaving is told as a departure for the seat. Otherwise it is a player-left
  // packet naming the account.
  const wire::Packet told = midRound ? departure(seat, kDepartureLeft) : playerLeft(account);
  for (LinkId id : watchers->second) {
    auto it = links_.find(id);
    if (it != links_.end() && it->second.seat == seat) sendToLink(it->second, told);
  }
}

SeatAnswer Server::watchRequest(const std::string& account, const std::string& password, int table, int watchedMask,
                                const std::string& address) {
  // Mask 0 asks for no particular seat. Anything but 0, 1, 2 or 4 is rejected before the password
  // is checked.
  if (watchedMask != 0 && watchedMask != 1 && watchedMask != 2 && watchedMask != 4)
    return {400, "seat is the watched seat's mask: 1, 2 or 4", "", -1, 0};
  SeatAnswer answer = checkPassword(account, password, address);
  if (answer.status != 200) return answer;
  try {
    auto issued = onLoop<SeatAnswer>([this, account, table, watchedMask] {
      if (table < 0 || table >= static_cast<int>(tables_.size()) || tables_[table]->occupiedCount() == 0)
        return SeatAnswer{404, "no table " + std::to_string(table) + " is running", "", -1, 0};
      // Runs on the server loop, where tables_ and online_ are read. An account already online
      // gets 409.
      if (online_.contains(account)) return SeatAnswer{409, account + " is at a table already", "", -1, 0};
      const Table& t = *tables_[table];
      int seat = seatOfMask(static_cast<std::uint8_t>(watchedMask));
      // The loop stops at the first match, so with no seat from the mask it picks the lowest
      // occupied non-bot seat, or seat 0 if there is none.
      for (int s = 0; seat < 0 && s < 3; ++s)
        if (t.occupied(s) && !t.isBot(s)) seat = s;
      if (seat < 0) seat = 0;
      CodePurpose purpose;
      purpose.watch = true;
      purpose.table = table;
      purpose.seat = seat;
      std::string code = issueCode(account, purpose);
      log("watch code issued for " + account + " at table " + std::to_string(table));
      return SeatAnswer{200, "", code, table, seatMask(seat)};
    });
    if (!issued) return {503, "server busy", "", -1, 0};
    // A code is handed out only when shareCode reports it kept.
    if (issued->status == 200 &&
        shareCode(account, issued->code, settings_.serverName, issued->table) != CodeShared::kKept)
      return {503, "server busy", "", -1, 0};
    return *issued;
  } catch (const std::exception&) {
    return {500, "account store failed", "", -1, 0};
  }
}

}  // namespace velmora::server
