// Which lobby addresses orsetta takes, and which it refuses before it sends a password.
#include "lobby/api_address.h"

#include <gtest/gtest.h>

namespace velmora::lobby {
namespace {

TEST(ApiAddress, TakesHttpsAnywhereAndPlainHttpOnlyOnThisComputer) {
  struct Case {
    const char* text;
    AddressProblem problem;
    bool secure;
    const char* host;
    int port;
  };
  // The rows show that the scheme is matched without regard to case, text without a scheme is read
  // as plain http, and bracketed IPv6 hosts come back without their brackets. Plain http passes
  // only for a 127.x.y.z address, localhost or ::1. A missing, zero or 65536 port, an empty host,
  // a space, user info or an unbracketed IPv6 host is Malformed.
  const Case cases[] = {
      {"https://lobby.example.org:8443", AddressProblem::None, true, "lobby.example.org", 8443},
      {"HTTPS://10.1.2.3:443/", AddressProblem::None, true, "10.1.2.3", 443},
      {"https://[2001:db8::1]:8443", AddressProblem::None, true, "2001:db8::1", 8443},
      {"127.0.0.1:8001", AddressProblem::None, false, "127.0.0.1", 8001},
      {"http://127.9.8.7:1", AddressProblem::None, false, "127.9.8.7", 1},
      {"http://localhost:8001", AddressProblem::None, false, "localhost", 8001},
      {"http://[::1]:8001", AddressProblem::None, false, "::1", 8001},
      // A password in clear text would cross the network.
      {"http://192.0.2.10:8001", AddressProblem::PlainHttpNotLocal, false, "", 0},
      {"lobby.example.org:8001", AddressProblem::PlainHttpNotLocal, false, "", 0},
      {"http://[2001:db8::1]:8001", AddressProblem::PlainHttpNotLocal, false, "", 0},
      {"http://localhost.example.org:8001", AddressProblem::PlainHttpNotLocal, false, "", 0},
      {"http://128.0.0.1:8001", AddressProblem::PlainHttpNotLocal, false, "", 0},
      {"ftp://127.0.0.1:8001", AddressProblem::UnknownScheme, false, "", 0},
      {"https://lobby.example.org", AddressProblem::Malformed, false, "", 0},
      {"https://lobby.example.org:0", AddressProblem::Malformed, false, "", 0},
      {"https://lobby.example.org:65536", AddressProblem::Malformed, false, "", 0},
      {"https://:8443", AddressProblem::Malformed, false, "", 0},
      {"https://a b:8443", AddressProblem::Malformed, false, "", 0},
      {"https://user@host:8443", AddressProblem::Malformed, false, "", 0},
      {"https://2001:db8::1:8443", AddressProblem::Malformed, false, "", 0},
      {"", AddressProblem::Malformed, false, "", 0},
  };
  // Secure, host and port are compared only when the problem is None, so refused rows carry an
  // empty host and port 0 that are never checked.
  for (const Case& c : cases) {
    const ParsedAddress parsed = ParseApiAddress(c.text);
    EXPECT_EQ(parsed.problem, c.problem) << c.text;
    // An address is present exactly when no problem is reported; ASSERT ends the test at the first
    // row where that fails.
    ASSERT_EQ(parsed.address.has_value(), c.problem == AddressProblem::None) << c.text;
    if (!parsed.address) continue;
    EXPECT_EQ(parsed.address->secure, c.secure) << c.text;
    EXPECT_EQ(parsed.address->host, c.host) << c.text;
    EXPECT_EQ(parsed.address->port, c.port) << c.text;
  }
  EXPECT_EQ(ParseApiAddress("https://[2001:db8::1]:8443").address->Url(), "https://[2001:db8::1]:8443");
  EXPECT_EQ(ParseApiAddress("127.0.0.1:8001").address->Url(), "http://127.0.0.1:8001");
}

}  // namespace
}  // namespace velmora::lobby
