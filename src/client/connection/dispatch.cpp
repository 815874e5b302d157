// HandleServerPacket: the ServerTag, the diagnostic log, and one table from
// command number to handler. Each handler documents its packet's fields.
#include <array>

#include "client/app/table_client.h"
#include "client/chat/chat.h"
#include "client/connection/connection_messages.h"
#include "client/counter/card_counter.h"
#include "client/play/play_relay.h"
#include "client/results/seat_info.h"
#include "client/results/settlement.h"
#include "client/round/round_handlers.h"
#include "wire/commands.h"

namespace velmora::client {
namespace {

using PacketHandler = void (*)(TableClient&, const wire::Packet&);
using wire::Command;

struct Route {
  Command command;
  PacketHandler handler;
};

// Every command the client takes from the server. A handler that meets a
// value it cannot take throws PacketFault; the entry point turns that into
// restoring the lobby and ending the client. Commands not listed are ignored.
constexpr Route kRoutes[] = {
    {Command::Deal, HandleDeal},
    {Command::GrabOrDouble, HandleGrabAndDoubling},
    {Command::CallLandlord, HandleLandlordCall},
    {Command::ScoreBidding, HandleBidding},
    {Command::PlayRelay, HandlePlayRelay},
    {Command::Settlement, HandleSettlement},
    {Command::Departure, HandleDeparture},
    {Command::Login, HandleLoginResult},
    {Command::SeatInfo, HandleSeatInfo},
    {Command::PlayerLeft, HandlePlayerLeft},
    {Command::GameEnd, HandleGameEnd},
    {Command::Ready, HandleReady},
    {Command::Reconnected, HandleReconnectStatus},
    {Command::Chat, chat::handleChat},
};

constexpr std::array<PacketHandler, 256> BuildDispatchTable() {
  std::array<PacketHandler, 256> table{};
  for (const Route& route : kRoutes) table[wire::toByte(route.command)] = route.handler;
  return table;
}

constexpr std::array<PacketHandler, 256> kDispatch = BuildDispatchTable();

}  // namespace

void TableClient::handleServerPacket(const wire::Packet& packet) {
  const std::uint8_t command = packet.command();
  if (command != wire::toByte(Command::Reconnected)) {
    connection_.serverTag = {packet[wire::offset::kServerTag], packet[wire::offset::kServerTag + 1]};
  }
  if (config_.packetLog) logPacket("接收指令：", packet);
  if (PacketHandler handler = kDispatch[command]) handler(*this, packet);
  RefreshCounterPanel(*this);
}

}  // namespace velmora::client
