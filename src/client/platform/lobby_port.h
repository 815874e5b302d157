// The link with the lobby window "Orsetta". Messages the lobby sends to the
// table reach the core as TableClient::onLobbyMessage(number).
#pragma once

#include <cstdint>

namespace velmora::client {

namespace lobby_message {
inline constexpr std::uint32_t kConnect = 22;          // to lobby: connecting / login failed; from lobby: connect again
inline constexpr std::uint32_t kLoggedIn = 771;        // to lobby: login written / accepted; from lobby: please leave
inline constexpr std::uint32_t kLeft = 1024;           // to lobby: not playing / left; from lobby: leave now
inline constexpr std::uint32_t kRoundRunning = 1125;   // to lobby: a round runs; from lobby: is a round running?
inline constexpr std::uint32_t kLoginPending = 1126;   // to lobby
inline constexpr std::uint32_t kRoundDealt = 1127;     // to lobby
inline constexpr std::uint32_t kSysCommand = 274;      // the system-command message of restore/minimise
}  // namespace lobby_message

enum class LobbyCommand : std::uint32_t {
  Restore = 0xF120,
  Minimise = 0xF020,
};

class LobbyPort {
 public:
  virtual ~LobbyPort() = default;
  // Looked up afresh at every call: the lobby may have gone since the last one.
  virtual bool lobbyExists() = 0;
  // Posts message `number` with both parameters 0; does nothing without a lobby.
  virtual void post(std::uint32_t number) = 0;
  // Sends the system command and waits for the lobby's reply. Returns false
  // when there is no lobby (or it went away before replying).
  virtual bool sendSystemCommand(LobbyCommand command) = 0;
};

}  // namespace velmora::client
