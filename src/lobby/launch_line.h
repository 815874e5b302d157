#pragma once
// What the lobby hands to the table client: the ten '$'-terminated launch
// fields, built from the seat the server gave us. Qt-free.

#include <cstdint>
#include <string>
#include <variant>

namespace velmora::lobby {

// The server's answer to a seat request.
struct SeatTicket {
  std::string account;
  std::string code;      // one-time login code: never logged
  std::string host;
  int port = 0;
  std::string caption;
  // A spectator's seat: the watched seat's mask (1, 2 or 4); 0 to play.
  int watchedSeat = 0;
};

struct LaunchLine {
  std::string text;
};
struct LaunchError {
  std::string reason;  // names the field; never contains the code
};

// The table client takes ports 1..65535 and writes the account and code into
// fixed places of its login packet, so a seat that breaks those limits is
// refused here with a reason rather than handed to a client that would fail
// silently.
inline constexpr int kMaxTablePort = 65535;
inline constexpr std::size_t kMaxAccountLength = 16;
inline constexpr std::size_t kMaxCodeLength = 200;

// account$code$host$port$caption$0$$0$$$ : a direct connection (mode 0) with
// the four proxy fields left empty (the proxy port still a number). A
// spectator's line carries the watched seat after the ten fields, so it does
// not end with '$': account$code$host$port$caption$0$$0$$$2
std::variant<LaunchLine, LaunchError> BuildLaunchLine(const SeatTicket& seat);

// True for a name the table's login packet can carry: 1..16 printable ASCII
// characters without spaces or '$'.
bool IsValidAccountName(const std::string& account);

// "HOST:PORT" with a port 1..65535; false when malformed.
bool ParseHostPort(const std::string& text, std::string& host, int& port);

// The lobby link's socket: $VELMORA_LOBBY_SOCKET, else $XDG_RUNTIME_DIR/Orsetta,
// else /tmp/Orsetta-<uid>. Empty variables count as unset.
std::string LobbySocketPath(const char* lobbySocketEnv, const char* xdgRuntimeDirEnv,
                            unsigned uid);

}  // namespace velmora::lobby
