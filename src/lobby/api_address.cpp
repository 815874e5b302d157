/*
 * Turns a typed lobby API address into an ApiAddress and renders it back as a URL. ParseApiAddress
 * strips an optional http or https scheme and one trailing slash. It then splits host from port,
 * with IPv6 hosts in brackets, and checks both. Plain HTTP is judged last and is accepted only
 * when IsLoopbackHost takes the host. Scheme and host names are lowercased before they are
 * compared, so case does not matter.
 */
#include "lobby/api_address.h"

#include <algorithm>
#include <charconv>
#include <cctype>

#include <arpa/inet.h>

namespace velmora::lobby {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool ParsePort(const std::string& text, int& port) {
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  // Every character must be consumed, so "80x" or " 80" fail, and the range refuses 0 and 65536.
  if (text.empty() || error != std::errc() || end != last || value < 1 || value > 65535) return false;
  port = value;
  return true;
}

bool IsHostText(const std::string& host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_';
  });
}

}  // namespace

std::string ApiAddress::Url() const {
  const bool v6 = host.find(':') != std::string::npos;
  return std::string(secure ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsLoopbackHost(const std::string& host) {
  const std::string name = Lower(host);
  if (name == "localhost" || name == "localhost.") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  // IPv6 text counts when it is ::1, or an IPv4-mapped address whose embedded first octet (byte
  // 12) is 127.
  if (::inet_pton(AF_INET6, name.c_str(), &v6) == 1) {
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    // ::ffff:127.x.y.z
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

ParsedAddress ParseApiAddress(const std::string& text) {
  std::string rest = text;
  bool secure = false;
  const auto scheme = rest.find("://");
  if (scheme != std::string::npos) {
    const std::string name = Lower(rest.substr(0, scheme));
    if (name == "https") {
      secure = true;
    } else if (name != "http") {
      return {std::nullopt, AddressProblem::UnknownScheme};
    }
    rest = rest.substr(scheme + 3);
  }
  // A path after the port ("https://host:8443/") is of no use; one slash is forgiven.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  std::string host;
  std::string port;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    // The closing bracket must be followed at once by ':' and at least one more character, so
    // "[::1]" and "[::1]x" are Malformed.
    if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
      return {std::nullopt, AddressProblem::Malformed};
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    // The last colon splits host from port. A colon still left in the host means an IPv6 literal
    // without brackets, which is refused below.
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos) return {std::nullopt, AddressProblem::Malformed};
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string::npos) return {std::nullopt, AddressProblem::Malformed};
  }
  ApiAddress address{secure, host, 0};
  if (!IsHostText(host) || !ParsePort(port, address.port)) return {std::nullopt, AddressProblem::Malformed};
  // Plain HTTP is judged only after the form is valid, so a malformed http address reports
  // Malformed rather than PlainHttpNotLocal.
  if (!secure && !IsLoopbackHost(host)) return {std::nullopt, AddressProblem::PlainHttpNotLocal};
  return {address, AddressProblem::None};
}

}  // namespace velmora::lobby
