// The game server: accepts connections, checks logins against the one-time
// codes of the lobby API, seats players at tables and hands their packets to
// the tables. One asio event loop runs all of it; only the HTTP layer (the
// lobby API) has its own threads, and those hand every request over to the loop.
#pragma once

#include <asio.hpp>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/account_store.h"
#include "server/net/connection_limits.h"
#include "server/store/store_worker.h"
#include "server/net/expiring_map.h"
#include "server/net/log_limiter.h"
#include "server/lobby_api/login_codes.h"
#include "server/lobby_api/new_accounts.h"
#include "server/lobby_api/worker_pool.h"
#include "server/metrics/metrics.h"
#include "server/metrics/relay_times.h"
#include "server/net/login_packet.h"
#include "server/store/passwords.h"
#include "server/net/player_link.h"
#include "server/net/scheduler.h"
#include "server/net/session.h"
#include "server/table/watcher_view.h"
#include "server/settings.h"
#include "server/table/table.h"

namespace velmora::server {

class HttpServer;
struct HttpRequest;
struct HttpResponse;
struct HttpLimits;
class HttpRoutes;

using Logger = std::function<void(const std::string&)>;

// Writes "velmora-server: <line>" to standard error.
void logToStderr(const std::string& line);

// The answer of the lobby API to one seat or watch request.
struct SeatAnswer {
  int status = 200;
  std::string error;  // when status is not 200
  std::string code;
  int table = -1;       // watch requests: the table and the watched seat
  int seatMask = 0;
  // A seat at another server sharing the store (cluster.cpp): its name and
  // game address; empty for this server.
  std::string server;
  std::string host;
  std::uint16_t port = 0;
};

// The hash under which a seat code for another server waits in the database.
std::string codeHash(const std::string& code);

// Why the lobby API may not be served as configured (TLS files not both
// given, or plain HTTP on an address that is not loopback without
// --lobby-insecure), or nothing.
std::optional<std::string> lobbyTransportProblem(const ServerSettings& settings);

// Results of command 29, the answer to a reconnect login.
inline constexpr std::uint8_t kReconnectAccepted = 1;
inline constexpr std::uint8_t kReconnectNoSeatHeld = 2;
inline constexpr std::uint8_t kReconnectNotVerified = 3;
inline constexpr std::uint8_t kReconnectTagNotKept = 4;

class Server final : private TableHost {
 public:
  // Opens the account store (DIR/accounts.sqlite3, or the --database);
  // throws std::runtime_error when it cannot.
  Server(asio::io_context& io, ServerSettings settings, Logger logger = logToStderr,
         NowFunction now = [] { return SteadyClock::now(); });
  ~Server() override;

  // Binds both ports and starts accepting; throws std::system_error.
  void start();
  // Stops accepting, closes every connection and the lobby API.
  void stop();
  // A graceful stop (drain.cpp): the lobby API refuses seats and watches
  // (503), no table deals a new round, and `drained` runs on the loop once no
  // round is running any more or drainSeconds have passed, whichever is first.
  void beginDrain(std::function<void()> drained);
  bool draining() const { return draining_; }
  // Logs every round still running as cut short (it moves no coins), then stop().
  void stopNow();

  std::uint16_t gamePort() const { return gamePort_; }
  std::uint16_t lobbyPort() const { return lobbyPort_; }
  // 0 when --metrics is off.
  std::uint16_t metricsPort() const { return metricsPort_; }
  std::string listeningLine() const;

  // For tests: the tables, and the code issue the lobby API runs.
  const std::vector<std::unique_ptr<Table>>& tables() const { return tables_; }
  std::string issueCode(const std::string& account, CodePurpose purpose = {});
  // A connection's link while its login waits for the database worker.
  static constexpr std::uint64_t kLoginPending = ~std::uint64_t{0};
  // The database worker: tests may wait on its jobs from their own thread.
  StoreWorker& store() { return *store_; }
  std::size_t connectionCount() const { return sessions_.size(); }
  // Seats held for players whose connection dropped during a round.
  std::size_t heldSeatCount() const { return held_.size(); }
  // Entries looked at while expiring closed tables' streams and codes.
  std::uint64_t expiryWork() const { return closedStreams_.work() + codes_.work(); }
  const PlayerLink* linkOf(const std::string& account) const;
  std::size_t unloggedCount() const { return unlogged_.size(); }
  std::uint64_t acceptFailures() const { return acceptFailures_; }

  // The lobby API's seat request, on one of its threads: checks (or, for a
  // new account, sets) the password and issues a login code; with a table,
  // one that admits the account to that table only, when it has a free seat.
  SeatAnswer seatRequest(const std::string& account, const std::string& password, const std::string& address,
                         std::optional<int> table = std::nullopt, std::optional<std::string> server = std::nullopt);
  // The lobby API's watch request: the same password check, then a code
  // that admits one spectator login to `seatMask` of `table` (0: the server
  // chooses a seat held by a human).
  SeatAnswer watchRequest(const std::string& account, const std::string& password, int table, int watchedMask,
                          const std::string& address);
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
  std::optional<Result> onLoop(std::function<Result()> task, std::chrono::milliseconds wait = std::chrono::seconds(5));
  // A database worker job's result for a lobby API thread, which may wait
  // for it (at most 5 s; nothing then). Rethrows what the job threw.
  template <typename Result>
  std::optional<Result> fromStore(std::function<Result(AccountStore&)> job,
                                  std::chrono::milliseconds wait = std::chrono::seconds(5));
  // The password check shared by the seat and watch requests; status 200
  // when the account may have a code.
  SeatAnswer checkPassword(const std::string& account, const std::string& password, const std::string& address);
  // A hash no password matches, checked against for an unknown account so
  // that its answer takes as long as a wrong password's.
  const std::string& decoyHash();
  void onPacket(Session& session, const wire::Packet& packet);
  void onLogin(Session& session, const wire::Packet& packet);
  void refuseLogin(Session& session, std::uint8_t result, const std::string& why);
  void admitPlayer(Session& session, const LoginRequest& login);
  // admission.cpp: the limits on logged-in connections.
  std::optional<std::string> overLoginLimits(const Session& session, bool spectator);
  void countLoggedIn(Session& session);
  void uncountLoggedIn(Session& session);
  void onClose(Session& session);
  void seat(PlayerLink& link, const Account& account);
  PlayerLink& newLink(Session& session, const LoginRequest& login);
  Session* connectionOf(const PlayerLink& link);
  // Numbers the packet in the link's stream and sends it if connected.
  void sendToLink(PlayerLink& link, const wire::Packet& packet);
  wire::Packet numberForLink(PlayerLink& link, const wire::Packet& packet);
  // The player's seat is given up and the link forgotten; with
  // `connectAgain` its code stays good for the lobby's "connect again".
  void releaseLink(LinkId id, bool connectAgain);

  // reconnection.cpp
  void holdSeat(PlayerLink& link);
  void onHoldRunOut(LinkId id);
  void releaseHeldSeats(int tableIndex);
  void onReconnectLogin(Session& session, const LoginRequest& login);
  void refuseReconnect(Session& session, std::uint8_t result, const std::string& why);
  void keepClosedStream(PlayerLink& link);
  bool sawTheEndOfItsRound(const LoginRequest& login);

  // watchers.cpp
  void admitSpectator(Session& session, const LoginRequest& login, int tableIndex, int seat);
  // A login whose code was good: seats or lets in the watcher.
  void admitWithCode(Session& session, const LoginRequest& login, const CodePurpose& purpose);
  void forgetSpectator(PlayerLink& link);
  // The table tells the others of a leaving player, never the player itself:
  // its spectators hear of it here, as the client expects.
  void tellSpectatorsOfLeaving(int tableIndex, int seat, const std::string& account, bool midRound);
  Table& tableWithRoom();
  // The table the account's code was issued for (-1: any), which the login
  // takes; an error text when a chosen table has no free seat any more.
  std::optional<std::string> refuseChosenTable(const std::string& account);
  SeatAnswer offerChosenTable(const std::string& account, std::optional<int> table);
  Table& openTable();
  void sweepIdle();
  void startLobbyApi();
  HttpLimits httpLimits() const;
  // lobby_api.cpp: the routes of the lobby API
  HttpResponse seatRoute(const HttpRequest& request);
  HttpResponse tablesRoute(const HttpRequest& request);
  HttpResponse watchRoute(const HttpRequest& request);
  // lobby_api/accounts_api.cpp: creating an account, and its profile
  HttpResponse accountRoute(const HttpRequest& request);
  HttpResponse meRoute(const HttpRequest& request);
  // metrics/metrics_routes.cpp: GET /metrics and GET /healthz beside the
  // lobby API, on the same HTTP layer
  void addMetricsListener();
  HttpResponse metricsRoute(const HttpRequest& request);
  HttpResponse healthRoute(const HttpRequest& request);
  // cluster.cpp: several servers over one PostgreSQL (--database).
  bool clustered() const { return !settings_.database.empty(); }
  void heartbeatLater(std::chrono::milliseconds delay);
  // A heartbeat at once (the drain has begun), else right after the one
  // being written.
  void heartbeatNow();
  // The table list of every live server, each table naming its server.
  nlohmann::json everyTable();
  // On the loop: where a seat request goes when not to this server (or why
  // it cannot be had); nothing for this server.
  std::optional<SeatAnswer> chooseOtherServer(const std::optional<std::string>& server, std::optional<int> table);
  // A login with a code this server did not issue: perhaps another server
  // left it in the database for this one.
  void redeemElsewhere(Session& session, const LoginRequest& login);
  // From a lobby thread, before the code is handed out: with other servers,
  // this code (for `server`) becomes the account's one good code among them
  // all, replacing any other; refused when `server` drains.
  enum class CodeShared { kKept, kServerDrains, kNoAnswer };
  CodeShared shareCode(const std::string& account, const std::string& code, const std::string& server, int table);
  // A login with a code of this server's own: with other servers, the code
  // must still be the account's newest in the database (taken there too).
  void confirmOwnCode(Session& session, const LoginRequest& login, CodePurpose purpose);
  // A login's answer from the store is back: its connection, no longer
  // marked pending, if it is still open and waiting for that answer.
  Session* takePendingLogin(SessionId id);
  // Marks the login pending and takes its code out of the database; then
  // `taken` gets the connection, if it still waits, and the table the code
  // names (-1: any), or nothing when the code was not there to take.
  void takeCodeForLogin(Session& session, const LoginRequest& login,
                        std::function<void(Session&, std::optional<int>)> taken);
  void releaseClusterSeat(const std::string& account);
  // lobby_api/rounds_api.cpp: "my rounds", one round's record, the leaderboard.
  void addRoundRoutes(HttpRoutes& routes);
  // round_keeping.cpp: rounds older than --keep-rounds-days go, a batch at a time.
  void pruneRoundsLater(std::chrono::milliseconds delay);

  // TableHost
  void deliver(SessionId session, const wire::Packet& packet) override;
  Account takeBot() override;
  void releaseBot(const std::string& name) override;
  void recordSettlement(SettlementRequest request, SettlementDone done) override;
  void recordAbandonedRound(RoundRow round) override;
  // Runs `job` on the database worker and `done` back on the loop, unless
  // the server has stopped (or gone) by then.
  template <typename Result>
  void withStore(std::function<Result(AccountStore&)> job, std::function<void(std::optional<Result>)> done);
  // What a login's database job found: the account, or that it sits at
  // another server; `claimed` when it took its seat among the servers.
  struct LoginLookup {
    std::optional<Account> account;
    bool elsewhere = false;
    bool claimed = false;
  };
  void loggedIn(SessionId session, const LoginRequest& login, LoginLookup lookup);
  void refillBot(Account& bot) override;
  void unseated(SessionId session) override;
  void watched(int tableIndex, int seat, const wire::Packet& packet) override;
  void roundEnded(int tableIndex) override;
  bool offLoop(std::function<std::function<void()>()> work) override;
  bool newRoundsAllowed() override { return !draining_; }
  void botDecided(std::chrono::nanoseconds took) override { loopMetrics_.botDecision.observe(took); }
  void log(const std::string& line) override { logger_(line); }
  void logAbout(SessionId session, const std::string& line) override;
  SteadyClock::time_point now() override { return now_(); }

  asio::io_context& io_;
  ServerSettings settings_;
  Logger logger_;
  NowFunction now_;
  std::unique_ptr<StoreWorker> store_;
  // Completions of database jobs check this is still alive.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Round ids: this server's name and a sequence that goes on across restarts.
  std::uint64_t roundSequence_ = 0;
  // Bot accounts as last settled: a bot takes its seat without asking the store.
  std::unordered_map<std::string, Account> botAccounts_;
  // Accounts whose login waits for the store (the connection is marked with
  // kLoginPending meanwhile).
  std::unordered_set<std::string, AccountNameHash, AccountNameEqual> loggingIn_;
  LoginCodes codes_;
  AsioScheduler scheduler_;
  asio::ip::tcp::acceptor acceptor_;
  asio::steady_timer sweepTimer_;
  std::size_t sweepSlice_ = 0;  // the tenth of the connections the next sweep looks at
  asio::steady_timer acceptRetry_;
  LogLimiter peerLog_;
  FailedPasswords failedPasswords_;
  NewAccountLimits newAccounts_;
  // metrics/: counted on the loop, and by the HTTP workers.
  LoopMetrics loopMetrics_;
  RelayTimes relayTimes_{io_, loopMetrics_.relay};
  SharedMetrics sharedMetrics_;
  std::once_flag decoyOnce_;
  std::string decoyHash_;
  std::unique_ptr<HttpServer> http_;
  // Set when the server stops: the HTTP workers waiting for the loop give up.
  std::atomic<bool> closing_{false};
  std::uint16_t gamePort_ = 0;
  std::uint16_t lobbyPort_ = 0;
  std::string lobbyScheme_ = "http";
  std::uint16_t metricsPort_ = 0;
  std::uint64_t nextSessionId_ = 1;
  LinkId nextLinkId_ = 1;
  std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
  // Logged-in players and spectators by link id, and by account: an account
  // has at most one, connected or holding its seat.
  std::unordered_map<LinkId, PlayerLink> links_;
  std::unordered_map<std::string, LinkId, AccountNameHash, AccountNameEqual> online_;
  std::unordered_set<LinkId> held_;
  // Spectators by table, and each table's round so far for those who come
  // in during a round (by table index).
  std::unordered_map<int, std::vector<LinkId>> spectators_;
  std::vector<RoundSoFar> roundsSoFar_;
  // The packet streams of players whose table closed, while their
  // connect-again code is good: a login marked as a reconnect is the lobby's
  // "connect again" only if its client has seen the end of its round.
  ExpiringMap<PacketStream> closedStreams_;
  // Connections not logged in yet, oldest first (ids grow), and their count
  // per address.
  std::map<SessionId, std::string> unlogged_;
  std::unordered_map<std::string, int> unloggedPerAddress_;
  LoggedInPerAddress loggedInPerAddress_;
  std::unique_ptr<DescriptorReserve> descriptorReserve_;
  std::vector<std::unique_ptr<Table>> tables_;
  std::set<std::string> botsSeated_;
  // The hard bots' searches (see table/bot_driver.cpp).
  std::unique_ptr<WorkerPool> botWorkers_;
  // Accounts whose current code was issued for one table.
  std::unordered_map<std::string, int, AccountNameHash, AccountNameEqual> chosenTables_;
  std::uint64_t acceptFailures_ = 0;
  TimerId pruneTimer_ = 0;
  TimerId heartbeatTimer_ = 0;
  bool heartbeatAgain_ = false;
  // The other live servers as of the last heartbeat.
  std::vector<ServerEntry> otherServers_;
  struct LeaderboardCache;
  std::shared_ptr<LeaderboardCache> leaderboardCache_;
  bool stopped_ = false;
  // drain.cpp; the lobby API's threads read draining_.
  std::atomic<bool> draining_{false};
  std::unique_ptr<asio::steady_timer> drainTimer_;
  SteadyClock::time_point drainDeadline_;
  std::function<void()> drained_;
  void checkDrained();
};

template <typename Result>
void Server::withStore(std::function<Result(AccountStore&)> job, std::function<void(std::optional<Result>)> done) {
  std::weak_ptr<bool> alive = alive_;
  store_->run<Result>(io_, std::move(job), [this, alive, done = std::move(done)](std::optional<Result> result) {
    if (alive.expired() || stopped_) return;
    done(std::move(result));
  });
}

template <typename Result>
std::optional<Result> Server::fromStore(std::function<Result(AccountStore&)> job, std::chrono::milliseconds wait) {
  auto answer = store_->call<Result>(std::move(job));
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    if (closing_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  return answer.get();
}

// Runs `task` on the event loop and waits for its result (at most 5 s):
// the lobby API's threads touch accounts and codes only through it.
template <typename Result>
std::optional<Result> Server::onLoop(std::function<Result()> task, std::chrono::milliseconds wait) {
  auto promise = std::make_shared<std::promise<Result>>();
  auto answer = promise->get_future();
  asio::post(io_, [task = std::move(task), promise] {
    try {
      promise->set_value(task());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  // Waits in short steps so that a stopping server does not keep its
  // HTTP workers (and so its own stop) waiting.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    if (closing_ || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
  return answer.get();  // rethrows what the task threw
}

}  // namespace velmora::server
