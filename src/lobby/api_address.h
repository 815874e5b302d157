#pragma once
// Where the lobby API lives: https://HOST:PORT, http://HOST:PORT, or a bare
// HOST:PORT (plain HTTP, as older scripts write it). Passwords travel in the
// requests, so plain HTTP is taken only for an address of this computer.
// Qt-free.

#include <optional>
#include <string>

namespace velmora::lobby {

struct ApiAddress {
  bool secure = false;  // https
  std::string host;     // without brackets for IPv6
  int port = 0;

  // "https://host:port" or "http://host:port".
  std::string Url() const;
};

enum class AddressProblem {
  None,
  Malformed,          // not [scheme://]host:port with a port 1..65535
  UnknownScheme,      // a scheme other than http or https
  PlainHttpNotLocal,  // http to an address that is not this computer
};

struct ParsedAddress {
  std::optional<ApiAddress> address;
  AddressProblem problem = AddressProblem::None;
};

ParsedAddress ParseApiAddress(const std::string& text);

// "localhost", 127.0.0.0/8 and ::1: addresses that never leave this computer.
bool IsLoopbackHost(const std::string& host);

}  // namespace velmora::lobby
