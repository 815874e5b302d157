// The lobby API over HTTPS: a certificate authority and a server certificate
// of the test's own (made with the openssl command), a seat through a client
// that trusts that authority, and refusals for one that does not; and the
// rule that plain HTTP is served on loopback only unless asked for.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "server_fixture.h"
#include "test_client.h"

namespace velmora::testing {
namespace {

// Runs a shell command; true when it exits 0.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Each test gets fresh certificate files in `dir`, made in SetUp; `data` is a separate folder that
// is handed to the running server.
class LobbyTls : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string d = dir.path().string();
    std::ofstream(d + "/names.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    // Options shared by both requests: a P-256 elliptic-curve key, and -nodes leaves the private
    // key unencrypted so the server can load it without a passphrase.
    const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // A self-signed authority valid for two days; a failed openssl run stops the test here through
    // ASSERT_TRUE.
    ASSERT_TRUE(run("openssl req -x509 " + ec + " -days 2 -subj /CN=velmora-test-ca -keyout " + d + "/ca.key -out " +
                    d + "/ca.pem"));
    // A signing request for the server key; the names the client checks come from names.ext in the
    // next step, not from this subject.
    ASSERT_TRUE(run("openssl req " + ec + " -subj /CN=127.0.0.1 -keyout " + d + "/server.key -out " + d +
                    "/server.csr"));
    // The authority signs the request; -CAcreateserial writes a serial file beside ca.pem inside
    // `dir`.
    ASSERT_TRUE(run("openssl x509 -req -days 2 -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d +
                    "/ca.key -CAcreateserial -extfile " + d + "/names.ext -out " + d + "/server.pem"));
    // Giving both the certificate and the key turns the lobby API to HTTPS; the tests below also
    // reuse these two paths.
    settings = testSettings();
    settings.lobbyTlsCert = d + "/server.pem";
    settings.lobbyTlsKey = d + "/server.key";
  }
  std::string file(const char* name) const { return (dir.path() / name).string(); }

  TempDir dir;
  TempDir data;
  server::ServerSettings settings;
};

// The timeouts make a failed handshake or a silent port return an error within seconds instead of
// blocking the test.
httplib::Result post(httplib::SSLClient& client, const std::string& path, const std::string& account) {
  client.set_connection_timeout(3);
  client.set_read_timeout(5);
  return client.Post(path, nlohmann::json{{"account", account}, {"password", passwordOf(account)}}.dump(),
                     "application/json");
}

TEST_F(LobbyTls, ASeatOverHttpsWithTheAuthorityTrustedAndNoneWithout) {
  RunningServer server(settings, data.path());
  const auto port = server.lobbyPort();

  httplib::SSLClient trusting("127.0.0.1", port);
  // Only this client is told about the test authority; `untrusting` below omits this call, which
  // is the whole difference between the two.
  trusting.set_ca_cert_path(file("ca.pem").c_str());
  trusting.enable_server_certificate_verification(true);
  auto created = post(trusting, "/api/account", "alice");
  ASSERT_TRUE(created) << httplib::to_string(created.error());
  EXPECT_EQ(created->status, 201);
  auto seat = post(trusting, "/api/seat", "alice");
  ASSERT_TRUE(seat) << httplib::to_string(seat.error());
  ASSERT_EQ(seat->status, 200) << seat->body;
  // The one-time code from the HTTPS answer is sent on the plain game port; byte 15 of the
  // command-18 reply is checked for 1.
  const std::string code = nlohmann::json::parse(seat->body)["code"];
  TestClient player(server.gamePort());
  player.send(loginPacket("alice", code));
  auto result = player.waitFor(18);
  ASSERT_TRUE(result);
  EXPECT_EQ((*result)[15], 1) << "the code from the HTTPS answer logs in";

  // A client that does not trust our authority (the system's store only).
  httplib::SSLClient untrusting("127.0.0.1", port);
  untrusting.enable_server_certificate_verification(true);
  auto refused = post(untrusting, "/api/seat", "alice");
  ASSERT_FALSE(refused);
  // The request never reaches the server: the handshake fails, so there is no status, only this
  // error kind.
  EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);

  // Plain HTTP gets no answer from the HTTPS port.
  EXPECT_EQ(postJson(port, "/api/seat",
                     nlohmann::json{{"account", "alice"}, {"password", passwordOf("alice")}}.dump()).status, 0);
}

// lobbyTransportProblem returns a reason when the lobby settings are refused and nothing when they
// are accepted; each case sets host, TLS and the insecure flag.
TEST_F(LobbyTls, PlainHttpOnlyOnLoopbackUnlessAllowed) {
  struct Case {
    std::string host;
    bool tls, insecure, accepted;
  };
  // Any 127.x address and ::1 count as loopback; wildcard and outside addresses are refused unless
  // insecure is set or both TLS files are given.
  const Case cases[] = {
      {"127.0.0.1", false, false, true},  {"::1", false, false, true},     {"127.0.0.9", false, false, true},
      {"0.0.0.0", false, false, false},   {"192.0.2.7", false, false, false}, {"::", false, false, false},
      {"0.0.0.0", false, true, true},     {"0.0.0.0", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + (c.tls ? " tls" : "") + (c.insecure ? " insecure" : ""));
    auto s = testSettings();
    s.lobbyHost = c.host;
    s.lobbyInsecure = c.insecure;
    if (c.tls) {
      s.lobbyTlsCert = settings.lobbyTlsCert;
      s.lobbyTlsKey = settings.lobbyTlsKey;
    }
    auto problem = server::lobbyTransportProblem(s);
    EXPECT_EQ(!problem, c.accepted) << problem.value_or("");
  }
  auto halfTls = testSettings();
  halfTls.lobbyTlsCert = settings.lobbyTlsCert;
  // A certificate without a key is a problem in itself, even on the loopback host from
  // testSettings.
  EXPECT_TRUE(server::lobbyTransportProblem(halfTls));

  // The real start: refused with the reason, or served with a warning.
  auto open = testSettings();
  open.dataDir = data.path().string();
  // Port 0 for both listeners asks the system for free ports, so lobbyPort() being nonzero after
  // start shows the listener really opened.
  open.listenPort = 0;
  open.lobbyHost = "0.0.0.0";
  open.lobbyPort = 0;
  std::vector<std::string> lines;
  {
    asio::io_context io;
    server::Server refused(io, open, [&](const std::string& line) { lines.push_back(line); });
    try {
      refused.start();
      ADD_FAILURE() << "plain HTTP on 0.0.0.0 started";
    } catch (const std::runtime_error& e) {
      // The refusal must name the flag that would allow it.
      EXPECT_NE(std::string(e.what()).find("--lobby-insecure"), std::string::npos) << e.what();
    }
  }
  open.lobbyInsecure = true;
  {
    asio::io_context io;
    server::Server allowed(io, open, [&](const std::string& line) { lines.push_back(line); });
    allowed.start();
    EXPECT_NE(allowed.lobbyPort(), 0);
    allowed.stop();
  }
  const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("warning") != std::string::npos && l.find("plain HTTP") != std::string::npos;
  });
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace velmora::testing
