// The game server: accepts connections, checks logins against the one-time
// codes of the lobby API, seats players at tables and hands their packets to
// the tables. One asio event loop runs all of it; only the HTTP lobby API
// has its own threads, and those hand every request over to the loop.
#pragma once

#include <asio.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/account_store.h"
#include "server/log_limiter.h"
#include "server/login_codes.h"
#include "server/passwords.h"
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

// The answer of the lobby API to one seat request.
struct SeatAnswer {
  int status = 200;
  std::string error;  // when status is not 200
  std::string code;
};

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
  std::size_t connectionCount() const { return sessions_.size(); }
  std::size_t unloggedCount() const { return unlogged_.size(); }
  std::uint64_t acceptFailures() const { return acceptFailures_; }

  // The lobby API's seat request, on one of its threads: checks (or, for a
  // new account, sets) the password and issues a login code.
  SeatAnswer seatRequest(const std::string& account, const std::string& password, const std::string& address);
  // The game address the lobby API hands out.
  std::string publicHost() const;

 private:
  void acceptNext();
  void acceptLater();
  void admit(asio::ip::tcp::socket socket);
  void capUnlogged(const std::string& address);
  void forgetUnlogged(Session& session);
  // A line about a peer: held back beyond the per-address burst.
  void logFrom(const std::string& address, const std::string& line);
  template <typename Result>
  std::optional<Result> onLoop(std::function<Result()> task);
  void onPacket(Session& session, const wire::Packet& packet);
  void onLogin(Session& session, const wire::Packet& packet);
  void onClose(Session& session);
  void seat(Session& session, const Account& account);
  Table& tableWithRoom();
  Table& openTable();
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
  void logAbout(SessionId session, const std::string& line) override;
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
  asio::steady_timer acceptRetry_;
  LogLimiter peerLog_;
  FailedPasswords failedPasswords_;
  std::unique_ptr<httplib::Server> http_;
  std::thread httpThread_;
  std::uint16_t gamePort_ = 0;
  std::uint16_t lobbyPort_ = 0;
  std::uint64_t nextSessionId_ = 1;
  std::uint16_t serverTag_ = 0;
  std::unordered_map<SessionId, std::shared_ptr<Session>> sessions_;
  std::unordered_map<std::string, SessionId> online_;
  // Connections not logged in yet, oldest first (ids grow), and their count
  // per address.
  std::map<SessionId, std::string> unlogged_;
  std::unordered_map<std::string, int> unloggedPerAddress_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::set<std::string> botsSeated_;
  std::uint64_t acceptFailures_ = 0;
  bool stopped_ = false;
};

}  // namespace velmora::server
