#include "client/connection/launch.h"

#include <charconv>
#include <optional>
#include <string>

#include "wire/gbk.h"

namespace velmora::client {
namespace {

constexpr int kFieldCount = 10;
constexpr std::size_t kMaxProxyText = 255;
constexpr std::size_t kLoginNameAt = 16;
constexpr std::size_t kLoginCodeAt = 32;

std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A 16-bit signed integer as the launch fields carry them: optional spaces
// around an optional sign and decimal digits.
std::optional<std::int16_t> toInt16(std::string_view text) {
  text = trimSpaces(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int16_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A TCP port: the field is declared as a 16-bit number, but a lobby may hand
// out any port up to 65535 (the system's free ports start at 32768), so the
// whole unsigned range is taken rather than refusing a working server.
std::optional<std::uint16_t> toPort(std::string_view text) {
  text = trimSpaces(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint16_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

LaunchParse parseCommandLine(std::string_view commandLine) {
  std::string_view line = trimSpaces(commandLine);
  if (line.empty()) return EmptyCommandLine{};

  LaunchParameters p;
  p.spectatorMode = line.back() != '$';

  std::string_view fields[kFieldCount];
  std::string_view rest = line;
  for (int k = 0; k < kFieldCount; ++k) {
    std::size_t sep = rest.find('$');
    if (sep == std::string_view::npos) return LaunchFault{"command line has fewer than ten fields"};
    fields[k] = rest.substr(0, sep);
    rest.remove_prefix(sep + 1);
  }
  if (p.spectatorMode) {
    auto seat = toInt16(rest);
    if (!seat) return LaunchFault{"spectator seat number is not a 16-bit integer"};
    p.watchedSeat = *seat;
  }

  p.loginName = fields[0];
  p.loginCode = fields[1];
  p.serverHost = fields[2];
  auto port = toPort(fields[3]);
  if (!port) return LaunchFault{"server port is not a port number"};
  p.serverPort = *port;
  p.tableCaption = fields[4];
  auto mode = toInt16(fields[5]);
  if (!mode) return LaunchFault{"connect mode is not a 16-bit integer"};
  p.connectMode = *mode;
  p.proxyHost = fields[6];
  auto proxyPort = toPort(fields[7]);
  if (!proxyPort) return LaunchFault{"proxy port is not a port number"};
  p.proxyPort = *proxyPort;
  p.proxyUser = fields[8];
  p.proxyPassword = fields[9];
  const std::size_t userLength = wire::utf8Length(p.proxyUser);
  const std::size_t passwordLength = wire::utf8Length(p.proxyPassword);
  if (userLength > kMaxProxyText) return LaunchFault{"proxy user name longer than 255 characters"};
  if (passwordLength > kMaxProxyText) return LaunchFault{"proxy password longer than 255 characters"};
  p.proxyUserLength = static_cast<std::uint8_t>(userLength);
  p.proxyPasswordLength = static_cast<std::uint8_t>(passwordLength);
  return p;
}

std::variant<wire::Packet, LaunchFault> buildLoginPacket(std::string_view loginName, std::string_view loginCode) {
  auto singleByte = [](std::string_view s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  };
  if (!singleByte(loginName)) return LaunchFault{"login name has a character without a single-byte code"};
  if (!singleByte(loginCode)) return LaunchFault{"login code has a character without a single-byte code"};
  // A name longer than 16 bytes runs on into the code's place, as the server
  // reads it; the code must still end inside the packet.
  if (kLoginNameAt + loginName.size() > wire::kPacketSize ||
      kLoginCodeAt + loginCode.size() > wire::offset::kServerTag)
    return LaunchFault{"login name or code too long for the login packet"};

  wire::Packet p;
  p[2] = 0;
  p.setCommand(18);
  for (std::size_t i = 0; i < loginName.size(); ++i) p[kLoginNameAt + i] = static_cast<std::uint8_t>(loginName[i]);
  for (std::size_t i = 0; i < loginCode.size(); ++i) p[kLoginCodeAt + i] = static_cast<std::uint8_t>(loginCode[i]);
  return p;
}

}  // namespace velmora::client
