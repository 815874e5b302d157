// The client's login packet (command 18), as the server reads it:
//   3        18
//   4        0 for a login, 28 for a reconnect login
//   16..31   account name, single-byte text
//   32..259  the login code, single-byte text
//   261..262 in a reconnect login: the ServerTag of the last packet the
//            client handled (little-endian; one place later than where
//            server packets carry it)
// Every other byte of a reconnect login is zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "wire/packet.h"

namespace velmora::server {

struct LoginRequest {
  std::string account;
  std::string code;
  bool reconnect = false;
  std::uint16_t serverTag = 0;  // reconnect logins only
};

// A first login is read leniently (the code check decides); a reconnect login
// must be exactly what the client builds, or nothing is returned.
std::optional<LoginRequest> readLoginPacket(const wire::Packet& packet);

}  // namespace velmora::server
