/*
 * Checks a SeatTicket field by field and joins the fields into the '$'-terminated launch line. It
 * also holds helpers for HOST:PORT text and for the lobby socket path. Each check returns a
 * LaunchError at the first bad field. As a result, account, code and host reach the line with no
 * '$', space or control character, and the caption with no '$'.
 */
#include "lobby/launch_line.h"

#include <algorithm>
#include <charconv>

namespace velmora::lobby {
namespace {

bool IsPlainAscii(const std::string& text) {
  // Only bytes above space and below DEL pass, '$' excluded. Bytes of 0x80 and above fail one of
  // the two bounds whether char is signed or not.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c > ' ' && c < 0x7f && c != '$'; });
}

bool HasSeparator(const std::string& text) { return text.find('$') != std::string::npos; }

}  // namespace

bool IsValidAccountName(const std::string& account) {
  return !account.empty() && account.size() <= kMaxAccountLength && IsPlainAscii(account);
}

std::variant<LaunchLine, LaunchError> BuildLaunchLine(const SeatTicket& seat) {
  if (!IsValidAccountName(seat.account)) {
    return LaunchError{"account name must be 1 to 16 printable characters without spaces or '$'"};
  }
  if (seat.code.empty() || seat.code.size() > kMaxCodeLength || !IsPlainAscii(seat.code)) {
    return LaunchError{"the server's login code is not usable"};
  }
  if (seat.host.empty() || !IsPlainAscii(seat.host)) {
    return LaunchError{"the server's host is not usable"};
  }
  if (seat.port < 1 || seat.port > kMaxTablePort) {
    return LaunchError{"the server's game port " + std::to_string(seat.port) +
                       " is outside 1.." + std::to_string(kMaxTablePort)};
  }
  if (HasSeparator(seat.caption)) {
    return LaunchError{"the table caption contains '$'"};
  }
  const bool watching = seat.watchedSeat != 0;
  // Only the masks 1, 2 and 4 pass, so a value such as 3 or 8 is refused here and never reaches
  // the table.
  if (watching && seat.watchedSeat != 1 && seat.watchedSeat != 2 && seat.watchedSeat != 4) {
    return LaunchError{"the watched seat " + std::to_string(seat.watchedSeat) + " is not 1, 2 or 4"};
  }
  std::string text;
  // Ten fields follow, each ending in '$': account "ann", code "x1", host "h", port 5000 and
  // caption "T" give "ann$x1$h$5000$T$0$$0$$$".
  for (const std::string& field :
       {seat.account, seat.code, seat.host, std::to_string(seat.port), seat.caption,
        std::string("0"), std::string(), std::string("0"), std::string(), std::string()}) {
    text += field;
    text += '$';
  }
  // The watched seat comes after the last '$' and has no terminator of its own.
  if (watching) text += std::to_string(seat.watchedSeat);
  return LaunchLine{std::move(text)};
}

bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  // This refuses text with no colon, an empty host (":80") or an empty port ("host:"). The last
  // colon splits, so "::1:80" gives host "::1" and port 80.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  int value = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || value < 1 || value > 65535) return false;
  host = text.substr(0, colon);
  port = value;
  return true;
}

std::string LobbySocketPath(const char* lobbySocketEnv, const char* xdgRuntimeDirEnv,
                            unsigned uid) {
  // An empty variable falls through to the next choice, just as a null one does.
  if (lobbySocketEnv && *lobbySocketEnv) return lobbySocketEnv;
  if (xdgRuntimeDirEnv && *xdgRuntimeDirEnv) return std::string(xdgRuntimeDirEnv) + "/Orsetta";
  return "/tmp/Orsetta-" + std::to_string(uid);
}

}  // namespace velmora::lobby
