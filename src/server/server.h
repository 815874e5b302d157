// The game server: accepts connections, checks logins against the one-time
// codes of the lobby API, seats players at tables and hands their packets to
// the tables. One asio event loop runs all of it; only the HTTP lobby API
// has its own threads, and those hand every request over to the loop.
#pragma once

#include <asio.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/account_store.h"
#include "server/login_codes.h"
#include "server/scheduler.h"
#include "server/session.h"
#include "server/settings.h"
#include "server/table.h"

namespace httplib {
class Server;
}

namespace velmora::server {

using Logger = std::function<void(const std::string&)>;

// Writes "velmora-server: <line>" to standard error.
void logToStderr(const std::string& line);

class Server final : private TableHost {
 public:
  // Opens DIR/accounts.sqlite3; throws std::runtime_error when it cannot.
  Server(asio::io_context& io, ServerSettings settings, Logger logger = logToStderr,
         NowFunction now = [] { return SteadyClock::now(); });
  ~Server() override;

  // Binds both ports and starts accepting; throws std::system_error.
  void start();
  // Stops accepting, closes every connection and the lobby API.
  void stop();

  std::uint16_t gamePort() const { return gamePort_; }
  std::uint16_t lobbyPort() const { return lobbyPort_; }
  std::string listeningLine() const;

  // For tests: the tables, and the code issue the lobby API runs.
  const std::vector<std::unique_ptr<Table>>& tables() const { return tables_; }
  std::string issueCode(const std::string& account);
  AccountStore& accounts() { return accounts_; }

 private:
  void acceptNext();
  void onPacket(Session& session, const wire::Packet& packet);
  void onLogin(Session& session, const wire::Packet& packet);
  void onClose(Session& session);
  void seat(Session& session, const Account& account);
  Table& tableWithRoom();
  void sweepIdle();
  void startLobbyApi();

  // TableHost
  void deliver(SessionId session, const wire::Packet& packet) override;
  Account takeBot() override;
  void releaseBot(const std::string& name) override;
  std::optional<std::vector<Account>> recordSettlement(const std::vector<AccountChange>& changes,
                                                       const std::string& summary) override;
  void refillBot(Account& bot) override;
  void unseated(SessionId session) override;
  void log(const std::string& line) override { logger_(line); }
  SteadyClock::time_point now() override { return now_(); }

  asio::io_context& io_;
  ServerSettings settings_;
  Logger logger_;
  NowFunction now_;
  AccountStore accounts_;
  LoginCodes codes_;
  AsioScheduler scheduler_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer sweepTimer_;
  std::unique_ptr<httplib::Server> http_;
  std::thread httpThread_;
  std::uint16_t gamePort_ = 0;
  std::uint16_t lobbyPort_ = 0;
  std::uint64_t nextSessionId_ = 1;
  std::uint16_t serverTag_ = 0;
  std::unordered_map<SessionId, std::shared_ptr<Session>> sessions_;
  std::unordered_map<std::string, SessionId> online_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::set<std::string> botsSeated_;
  bool stopped_ = false;
};

}  // namespace velmora::server
