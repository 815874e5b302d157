// A logged-in player or spectator as the tables know it. The tables address
// it by its id; the connection under it may change: while its seat is held
// after a lost connection it has none, and a reconnect login gives it a new
// one. Its packet stream numbers everything it is sent and keeps what a
// reconnect login may ask for again.
#pragma once

#include <cstdint>
#include <string>

#include "server/net/packet_stream.h"
#include "server/net/scheduler.h"

namespace velmora::server {

using LinkId = std::uint64_t;

struct PlayerLink {
  PlayerLink(LinkId id, std::string account, std::string code, std::uint64_t connection, std::uint16_t firstTag)
      : id(id), account(std::move(account)), code(std::move(code)), connection(connection), stream(firstTag) {}

  LinkId id;
  std::string account;
  // The code of its login: a reconnect login must carry it again, and the
  // lobby's "connect again" uses it once more after the table closed.
  std::string code;
  std::uint64_t connection;  // the open connection, 0 while away
  PacketStream stream;
  int tableIndex = -1;
  int seat = -1;
  bool spectator = false;  // watches `seat` of `tableIndex`
  bool leaving = false;    // sent the leave packet: its seat is not held
  TimerId holdTimer = 0;   // set while its seat is held for a reconnect login
};

}  // namespace velmora::server
