#include "server/net/login_packet.h"

#include "wire/commands.h"
#include "wire/text.h"

namespace velmora::server {
namespace {

constexpr wire::Field kName{16, 16};
constexpr wire::Field kCode{32, 228};
constexpr std::size_t kTagAt = 261;

// Bytes [from, to) are zero.
bool zeros(const wire::Packet& p, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (p[i] != 0) return false;
  return true;
}

// The text of the field and nothing but zeros after it within the field.
bool cleanText(const wire::Packet& p, wire::Field f, std::size_t length) {
  return length > 0 && zeros(p, f.offset + length, f.offset + f.length);
}

}  // namespace

std::optional<LoginRequest> readLoginPacket(const wire::Packet& p) {
  if (p.command() != wire::toByte(wire::Command::Login)) return std::nullopt;
  LoginRequest login;
  login.account = std::string(wire::rawSingleByteText(p, kName));
  login.code = std::string(wire::rawSingleByteText(p, kCode));
  login.reconnect = p[wire::offset::kReconnectMark] == wire::kReconnectLoginMark;
  if (!login.reconnect) return login;

  // The reconnect login proves who takes a held seat: every byte must be
  // where the client puts it.
  const bool exact = zeros(p, 0, 3) && p[5] == 0 && zeros(p, 6, kName.offset) &&
                     cleanText(p, kName, login.account.size()) && cleanText(p, kCode, login.code.size()) &&
                     p[wire::offset::kServerTag] == 0 && zeros(p, kTagAt + 2, wire::kPacketSize);
  if (!exact) return std::nullopt;
  login.serverTag = static_cast<std::uint16_t>(p[kTagAt] | (p[kTagAt + 1] << 8));
  return login;
}

}  // namespace velmora::server
