// Everything the connection layer keeps between events: launch parameters,
// the login packet, the rings, the pump schedule and the connection flags.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "client/connection/launch.h"
#include "client/connection/proxy.h"
#include "client/connection/pump_tasks.h"
#include "client/connection/rings.h"
#include "wire/packet.h"

namespace velmora::client {

struct ConnectionState {
  LaunchParameters launch;
  wire::Packet loginPacket;  // kept for the life of the client
  std::array<std::uint8_t, 2> serverTag{};

  SendRing sendRing;
  ReceiveRing receiveRing;
  PumpState pump;
  wire::Packet dispatchPacket;  // the packet being handled; valid during the call only

  bool pumpEnabled = false;    // TimerBong should run
  bool loginWaitAnnounced = false;  // message 22 posted for this connection attempt
  bool ringReceiving = false;  // off while a proxy negotiation owns the bytes
  ProxyNegotiation proxy;
  bool loginPending = false;
  bool loginWritten = false;  // this connection's LoginPacket is on the wire
  bool loginConfirmed = false;
  bool reconnected = false;
  int receiveIdleCount = 0;

  // Composed by the chat; encoded into the next chat packet and emptied.
  std::string outgoingChatText;

  bool hiddenMode = false;        // set by the hide key; read by the login result
  bool hiddenNoCounting = false;  // turn time-outs not counted; ended by CloseTable
  bool stayedAfterDeparture = false;

  // Reconnection after a connection lost during a round.
  bool reconnecting = false;  // the reconnection form is loaded
  int reconnectCount = 0;     // attempts made, 0..21
  int reconnectWait = 0;      // seconds of the pre-reconnect countdown

  // Figures for tests and measurements.
  std::uint64_t packetsSent = 0;        // written to the socket from the SendRing
  std::uint64_t packetsDispatched = 0;  // handed to HandleServerPacket
  std::uint64_t packetsRefused = 0;     // SendRing full
};

}  // namespace velmora::client
