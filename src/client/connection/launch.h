// The launch command line from the lobby: ten fields, each followed by '$'.
// A line that does not end in '$' is a spectator's: the ten fields with their
// separators, then the watched seat number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "wire/packet.h"

namespace velmora::client {

enum class ConnectMode : std::int16_t { Direct = 0, Proxy = 5 };

struct LaunchParameters {
  std::string loginName;
  std::string loginCode;  // forgotten once the LoginPacket is built
  std::string serverHost;
  std::uint16_t serverPort = 0;
  std::string tableCaption;  // UTF-8
  std::int16_t connectMode = 0;
  std::string proxyHost;
  std::uint16_t proxyPort = 0;
  std::string proxyUser;
  std::string proxyPassword;
  std::uint8_t proxyUserLength = 0;
  std::uint8_t proxyPasswordLength = 0;
  bool spectatorMode = false;
  std::int16_t watchedSeat = 0;  // spectators only
};

struct LaunchFault {
  std::string reason;  // for the end line, never containing the login code
};

struct EmptyCommandLine {};

using LaunchParse = std::variant<LaunchParameters, EmptyCommandLine, LaunchFault>;

LaunchParse parseCommandLine(std::string_view commandLine);

// Login packet of a first login: byte 3 = 18, the name from byte 16 and the
// code from byte 32, one byte per character. Fails when a character has no
// single-byte code or the texts would run past the packet.
std::variant<wire::Packet, LaunchFault> buildLoginPacket(std::string_view loginName, std::string_view loginCode);

}  // namespace velmora::client
