// Command numbers (packet byte 3). Direction: s2c server to client, c2s client
// to server; several numbers are used in both directions with different fields.
#pragma once

#include <cstdint>

namespace velmora::wire {

enum class Command : std::uint8_t {
  Deal = 1,            // s2c
  GrabOrDouble = 2,    // s2c blind grab and doubling calls; c2s the answer
  CallLandlord = 3,    // s2c question/answers/landlord; c2s the call or a score bid
  ScoreBidding = 4,    // s2c
  PlayRelay = 6,       // s2c a play or pass and whose turn is next
  Play = 7,            // c2s sub 1 pass, 2 play
  Settlement = 9,      // s2c
  Departure = 16,      // s2c a player left / lacks coins; c2s sub 0 LeaveTable, 1 StartRequest
  Login = 18,          // c2s LoginPacket; s2c login result
  Chat = 19,           // both
  SeatInfo = 20,       // s2c
  PlayerLeft = 21,     // s2c
  GameEnd = 22,        // s2c
  Ready = 23,          // s2c
  KeepAlive = 24,      // c2s
  Reconnected = 29,    // s2c
};

constexpr std::uint8_t toByte(Command c) { return static_cast<std::uint8_t>(c); }

// Sub-commands of command 16 sent by the client.
inline constexpr std::uint8_t kLeaveTable = 0;
inline constexpr std::uint8_t kStartRequest = 1;
// Byte 4 of a reconnect login.
inline constexpr std::uint8_t kReconnectLoginMark = 28;
// Login results (byte 15 of s2c command 18).
inline constexpr std::uint8_t kLoginAccepted = 1;
inline constexpr std::uint8_t kLoginRefused = 2;
inline constexpr std::uint8_t kLoginVerificationFailed = 3;

}  // namespace velmora::wire
