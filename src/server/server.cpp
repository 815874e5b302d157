#include "server/server.h"

#include <sys/random.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "server/lobby_api/http_layer.h"
#include "server/table/packets.h"
#include "server/table/seat_coins.h"
#include "wire/commands.h"
#include "wire/text.h"

namespace velmora::server {
namespace {

using wire::Command;
using wire::toByte;

std::uint64_t seedFromSystem() {
  std::uint64_t seed = 0;
  if (getrandom(&seed, sizeof seed, 0) != sizeof seed) seed = static_cast<std::uint64_t>(SteadyClock::now().time_since_epoch().count());
  return seed;
}

// Commands a client may send once logged in; anything else ends the connection.
bool isClientCommand(std::uint8_t command) {
  switch (command) {
    case toByte(Command::GrabOrDouble):
    case toByte(Command::CallLandlord):
    case toByte(Command::Play):
    case toByte(Command::Departure):
    case toByte(Command::Login):
    case toByte(Command::Chat):
    case toByte(Command::KeepAlive):
      return true;
    default:
      return false;
  }
}

// Lines about one peer address within kPeerLogWindow beyond the burst are
// counted, not written.
constexpr int kPeerLogBurst = 20;
constexpr std::chrono::seconds kPeerLogWindow{10};
constexpr std::chrono::milliseconds kAcceptRetry{100};
// Searches waiting for a bot worker; one per table at most is ever waiting,
// so this is only reached with thousands of hard tables at once.
constexpr int kBotSearchQueue = 4096;
constexpr int kBotSearchNice = 10;
// The database worker shares a core with the loop on a small machine: a
// batch of settlements or a checkpoint held the loop off its core for up to
// 8 ms, and every play waiting meanwhile. At this nice the loop takes the
// core back as soon as it has work, and the worker still gets a quarter of
// a busy core, more than a settlement needs beside its round's relay.
constexpr int kStoreWorkerNice = 5;
StoreConfig storeConfig(const ServerSettings& settings) {
  StoreConfig config;
  config.database = settings.database;
  config.dataDir = settings.dataDir;
  config.startCoins = settings.startCoins;
  config.levelThresholds = settings.levelThresholds;
  return config;
}

}  // namespace

void logToStderr(const std::string& line) { std::cerr << "velmora-server: " << line << std::endl; }

Server::Server(asio::io_context& io, ServerSettings settings, Logger logger, NowFunction now)
    : io_(io),
      settings_(std::move(settings)),
      logger_(std::move(logger)),
      now_(std::move(now)),
      store_(std::make_unique<StoreWorker>(openAccountStore(storeConfig(settings_)),
                                           [this](const std::string& line) {
                                             // From the worker's thread: the log is the loop's.
                                             std::weak_ptr<bool> alive = alive_;
                                             asio::post(io_, [this, alive, line] {
                                               if (!alive.expired()) logger_(line);
                                             });
                                           })),
      codes_(std::chrono::seconds(settings_.codeLifetimeSeconds), std::chrono::seconds(settings_.connectAgainSeconds),
             now_),
      scheduler_(io),
      acceptor_(io),
      sweepTimer_(io),
      acceptRetry_(io),
      peerLog_(kPeerLogBurst, kPeerLogWindow),
      failedPasswords_(settings_.failedPasswordsPerAccount, settings_.failedPasswordsPerAddress,
                       std::chrono::seconds(settings_.failedPasswordWindowSeconds)),
      newAccounts_(settings_.newAccountsPerAddressPerHour, settings_.newAccountsPerMinute),
      loggedInPerAddress_(settings_.maxLoginsPerAddress) {
  store_->post([](AccountStore&) { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kStoreWorkerNice); });
  // Before the loop runs, it may wait: the bots' accounts, and where this
  // server's round ids go on from.
  auto bots = store_->call<std::vector<Account>>([](AccountStore& s) { return s.bots(); }).get();
  for (auto& bot : bots) botAccounts_.emplace(bot.name, std::move(bot));
  roundSequence_ = store_->call<std::uint64_t>([name = settings_.serverName](AccountStore& s) {
                     return s.lastRoundSequence(name);
                   }).get();
  // Seats an earlier run of this server held (it may have been killed).
  if (clustered())
    store_->call<bool>([name = settings_.serverName](AccountStore& s) {
      s.releaseSeats(name);
      return true;
    }).get();
}

Server::~Server() {
  stop();
  alive_.reset();
}

void Server::start() {
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address(settings_.listenHost), settings_.listenPort);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  gamePort_ = acceptor_.local_endpoint().port();
  // With mixed calling a table of every protocol is open from the start, so
  // the table list offers each of them to choose from.
  // ... and of every bot level when the tables take levels in turn.
  botWorkers_ = std::make_unique<WorkerPool>(settings_.botWorkers, kBotSearchQueue);
  const std::size_t levels = std::max<std::size_t>(1, settings_.table.botLevels.size());
  if (settings_.table.mixedCalling)
    while (tables_.size() < static_cast<std::size_t>(kCallingKinds) * levels) openTable();
  // Full from the start, they never have a seat for a human.
  for (int n = 0; n < settings_.botTables; ++n) openTable().fillWithBots();
  acceptNext();
  startLobbyApi();
  descriptorReserve_ = std::make_unique<DescriptorReserve>(static_cast<std::size_t>(settings_.descriptorReserve),
                                                           settings_.descriptorLimit);
  sweepIdle();
  pruneRoundsLater(std::chrono::seconds(1));
  heartbeatLater(std::chrono::milliseconds(0));
}

std::string Server::listeningLine() const {
  return "velmora-server: listening on " + settings_.listenHost + ":" + std::to_string(gamePort_) + ", lobby api on " +
         settings_.lobbyHost + ":" + std::to_string(lobbyPort_) + (lobbyScheme_ == "https" ? " (https)" : "") +
         (metricsPort_ ? ", metrics on " + settings_.metricsHost + ":" + std::to_string(metricsPort_) : "");
}

void Server::stop() {
  if (stopped_) return;
  stopped_ = true;
  closing_ = true;
  if (botWorkers_) botWorkers_->stop();
  if (http_) http_->stop();
  // Settlements already handed over are written before the worker ends.
  store_->stop();
  std::error_code ignored;
  acceptor_.close(ignored);
  sweepTimer_.cancel();
  acceptRetry_.cancel();
  scheduler_.cancel(pruneTimer_);
  scheduler_.cancel(heartbeatTimer_);
  auto sessions = sessions_;
  for (auto& [id, session] : sessions) session->close();
  tables_.clear();
}

void Server::acceptNext() {
  acceptor_.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
    if (stopped_ || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors (or memory) the next accept fails at once too:
      // wait a little instead of spinning, while closes free some.
      ++acceptFailures_;
      logFrom("accept", "accepting a connection failed: " + ec.message() + "; trying again shortly");
      acceptLater();
      return;
    }
    admit(std::move(socket));
    acceptNext();
  });
}

void Server::acceptLater() {
  acceptRetry_.expires_after(kAcceptRetry);
  acceptRetry_.async_wait([this](const std::error_code& ec) {
    if (!ec && !stopped_) acceptNext();
  });
}

void Server::admit(asio::ip::tcp::socket socket) {
  SessionLimits limits;
  limits.maxQueuedPackets = settings_.sendQueuePackets;
  limits.socketSendBufferBytes = settings_.socketSendBufferBytes;
  auto session = std::make_shared<Session>(std::move(socket), nextSessionId_++, now_, limits);
  sessions_.emplace(session->id(), session);
  unlogged_.emplace(session->id(), session->address());
  ++unloggedPerAddress_[session->address()];
  logFrom(session->address(), "connection " + std::to_string(session->id()) + " from " + session->peer());
  session->start(
      [this](Session& s, const wire::Packet& p) {
        // A failure behind one packet (the database, say) ends that
        // connection, never the server.
        try {
          onPacket(s, p);
        } catch (const std::exception& e) {
          log("connection " + std::to_string(s.id()) + ": " + e.what() + "; closing");
          s.close();
        }
      },
      [this](Session& s) {
        try {
          onClose(s);
        } catch (const std::exception& e) {
          log("connection " + std::to_string(s.id()) + " close: " + e.what());
        }
      });
  capUnlogged(session->address());
}

void Server::capUnlogged(const std::string& address) {
  // Connections that have not logged in cost a descriptor each and give
  // nothing back: beyond the caps the oldest of them makes room.
  auto closeOldest = [this](const std::string* from) {
    for (auto& [id, addr] : unlogged_) {
      if (from && addr != *from) continue;
      auto it = sessions_.find(id);
      if (it == sessions_.end() || !it->second->open()) continue;
      logFrom(addr, "connection " + std::to_string(id) + " closed: too many connections not logged in");
      it->second->close();
      forgetUnlogged(*it->second);
      return true;
    }
    return false;
  };
  while (unloggedPerAddress_[address] > settings_.maxUnloggedPerAddress && closeOldest(&address)) {
  }
  while (static_cast<int>(unlogged_.size()) > settings_.maxUnloggedConnections && closeOldest(nullptr)) {
  }
}

void Server::forgetUnlogged(Session& session) {
  auto it = unlogged_.find(session.id());
  if (it == unlogged_.end()) return;
  auto count = unloggedPerAddress_.find(it->second);
  if (count != unloggedPerAddress_.end() && --count->second <= 0) unloggedPerAddress_.erase(count);
  unlogged_.erase(it);
}

void Server::logFrom(const std::string& address, const std::string& line) {
  if (peerLog_.admit(address, now_())) logger_(line);
}

void Server::logAbout(SessionId id, const std::string& line) {
  auto it = links_.find(id);
  Session* session = it == links_.end() ? nullptr : connectionOf(it->second);
  logFrom(session ? session->address() : std::string("?"), line);
}

void Server::onPacket(Session& session, const wire::Packet& p) {
  auto it = links_.find(session.link);
  if (it == links_.end()) {
    if (session.link == 0) onLogin(session, p);
    return;  // taken over by another connection: nothing it says counts
  }
  PlayerLink& link = it->second;
  const std::uint8_t command = p.command();
  if (!isClientCommand(command)) {
    logFrom(session.address(), "connection " + std::to_string(session.id()) + " (" + link.account + ") sent command " +
        std::to_string(command) + "; closing");
    session.close();
    return;
  }
  if (command == toByte(Command::KeepAlive) || command == toByte(Command::Login)) return;
  const bool leaves = command == toByte(Command::Departure) && p.subCommand() == wire::kLeaveTable;
  if (leaves) {
    log(link.account + (link.spectator ? " stops watching" : " leaves the table"));
    link.leaving = true;
    session.closeAfterSending();  // onClose takes the seat back
    return;
  }
  // A spectator cannot act, only talk: whatever else it sends is not the table's business.
  if (link.spectator && link.tableIndex >= 0 && command == toByte(Command::Chat))
    tables_[link.tableIndex]->onSpectatorChat(link.account, p);
  if (link.spectator || link.tableIndex < 0) return;
  if (command == toByte(Command::Departure) && p.subCommand() == wire::kStartRequest) link.stream.endHandled();
  if (command != toByte(Command::Play)) {
    tables_[link.tableIndex]->onPacket(link.seat, p);
    return;
  }
  // A play's relay is timed only when the metrics are served.
  const auto readAt = settings_.metricsEnabled ? RelayTimes::Clock::now() : RelayTimes::Clock::time_point{};
  tables_[link.tableIndex]->onPacket(link.seat, p);
  if (settings_.metricsEnabled) relayTimes_.relayed(readAt);
}

void Server::onLogin(Session& session, const wire::Packet& p) {
  auto login = readLoginPacket(p);
  if (p.command() != toByte(Command::Login)) {
    logFrom(session.address(), "connection " + std::to_string(session.id()) + " sent command " + std::to_string(p.command()) +
        " before logging in; closing");
    session.close();
    return;
  }
  if (p[wire::offset::kReconnectMark] == wire::kReconnectLoginMark) {
    if (!login) {
      refuseReconnect(session, kReconnectNotVerified, "a reconnect login with bytes out of place");
      return;
    }
    onReconnectLogin(session, *login);
    return;
  }
  const std::string& name = login->account;
  if (auto over = overLoginLimits(session, false)) {
    refuseLogin(session, wire::kLoginRefused, "login refused for connection " + std::to_string(session.id()) + ": " + *over);
    return;
  }
  const bool validName = isValidAccountName(name);
  const auto purpose = validName ? codes_.redeem(name, login->code) : std::nullopt;
  if (!purpose && validName && clustered()) {
    redeemElsewhere(session, *login);
    return;
  }
  if (!purpose) {
    refuseLogin(session, wire::kLoginVerificationFailed,
                "login refused for '" + (validName ? name : std::string("?")) + "': wrong, used or expired code");
    return;
  }
  if (clustered() && !purpose->connectAgain) {
    confirmOwnCode(session, *login, *purpose);
    return;
  }
  admitWithCode(session, *login, *purpose);
}

void Server::admitWithCode(Session& session, const LoginRequest& login, const CodePurpose& purpose) {
  const std::string& name = login.account;
  if (online_.contains(name)) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + name + "': already playing");
    return;
  }
  if (purpose.watch) {
    if (auto over = overLoginLimits(session, true)) {
      refuseLogin(session, wire::kLoginRefused, "watch login refused for '" + name + "': " + *over);
      return;
    }
    admitSpectator(session, login, purpose.table, purpose.seat);
    return;
  }
  admitPlayer(session, login);
}

void Server::refuseLogin(Session& session, std::uint8_t result, const std::string& why) {
  loopMetrics_.login(result == wire::kLoginVerificationFailed ? LoginResult::WrongCode : LoginResult::Refused);
  logFrom(session.address(), why);
  LoginResultFields fields;
  fields.result = result;
  session.send(loginResult(fields));
  session.closeAfterSending();
}

PlayerLink& Server::newLink(Session& session, const LoginRequest& login) {
  const LinkId id = nextLinkId_++;
  // A random first number: a tag from one stream means nothing in another.
  const auto firstTag = static_cast<std::uint16_t>(seedFromSystem());
  auto [it, inserted] = links_.try_emplace(id, id, login.account, login.code, session.id(), firstTag);
  session.link = id;
  online_[login.account] = id;
  forgetUnlogged(session);
  countLoggedIn(session);
  return it->second;
}

void Server::admitPlayer(Session& session, const LoginRequest& login) {
  if (!loggingIn_.insert(login.account).second) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': already logging in");
    return;
  }
  session.link = kLoginPending;
  withStore<LoginLookup>(
      [name = login.account, server = clustered() ? settings_.serverName : std::string()](AccountStore& store) {
        LoginLookup found;
        // With other servers: the account sits at one table of them all.
        if (!server.empty() && !store.claimSeat(name, server, kHeartbeatFreshSeconds)) {
          found.elsewhere = true;
          return found;
        }
        found.claimed = !server.empty();
        found.account = store.findOrCreate(name);
        store.countLogin(name);
        ++found.account->logins;
        return found;
      },
      [this, id = session.id(), login](std::optional<LoginLookup> found) {
        loggedIn(id, login, found.value_or(LoginLookup{}));
      });
}

Session* Server::takePendingLogin(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end() || !it->second->open() || it->second->link != kLoginPending) return nullptr;
  it->second->link = 0;
  return it->second.get();
}

void Server::loggedIn(SessionId id, const LoginRequest& login, LoginLookup lookup) {
  loggingIn_.erase(login.account);
  // A seat claimed among the servers for a login that does not sit here
  // after all is given back.
  struct GiveBack {
    Server& server;
    const std::string& account;
    bool claimed;
    ~GiveBack() {
      if (claimed && !server.online_.contains(account)) server.releaseClusterSeat(account);
    }
  } giveBack{*this, login.account, lookup.claimed};
  Session* pending = takePendingLogin(id);
  if (!pending) return;
  Session& session = *pending;
  if (lookup.elsewhere) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': seated at another server");
    return;
  }
  std::optional<Account>& found = lookup.account;
  if (!found) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': the account store failed");
    return;
  }
  if (online_.contains(login.account)) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': already playing");
    return;
  }
  if (auto why = refuseChosenTable(login.account)) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': " + *why);
    return;
  }
  Account account = std::move(*found);
  // The table shows the name the client logged in with: the client finds
  // its own seat by it.
  account.name = login.account;
  // A code issued before the coins ran out, or a connect-again after the
  // settlement sent the player away for lack of them.
  if (auto broke = lacksCoinsToSit(account, settings_.table.minimumCoins)) {
    refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': " + *broke);
    return;
  }
  loopMetrics_.login(LoginResult::Accepted);
  PlayerLink& link = newLink(session, login);
  log("login " + link.account + " on connection " + std::to_string(session.id()));
  LoginResultFields result;
  result.result = wire::kLoginAccepted;
  result.missedTurnLimit = static_cast<std::uint8_t>(settings_.table.missedTurnLimit);
  result.clockSeconds = static_cast<std::uint8_t>(settings_.table.turnClockSeconds);
  result.advert1 = settings_.advert1;
  result.advert2 = settings_.advert2;
  sendToLink(link, loginResult(result));
  seat(link, account);
}

void Server::seat(PlayerLink& link, const Account& account) {
  const auto chosen = chosenTables_.find(account.name);
  const int chosenTable = chosen == chosenTables_.end() ? -1 : chosen->second;
  if (chosen != chosenTables_.end()) chosenTables_.erase(chosen);
  // refuseChosenTable() let the login through: a chosen table has room.
  Table& table = chosenTable >= 0 ? *tables_[static_cast<std::size_t>(chosenTable)] : tableWithRoom();
  link.tableIndex = table.id();
  link.seat = table.seatHuman(account, link.id);
  log(account.name + " sits at table " + std::to_string(table.id()) + " seat " + std::to_string(link.seat));
}

Table& Server::tableWithRoom() {
  // Join other people first, then an empty table, then open a new one.
  for (auto& t : tables_)
    if (t->hasRoomForHuman() && t->humanCount() > 0) return *t;
  for (auto& t : tables_)
    if (t->hasRoomForHuman()) return *t;
  return openTable();
}

SeatAnswer Server::offerChosenTable(const std::string& account, std::optional<int> table) {
  // A new code replaces the old one, and with it the table it was for.
  chosenTables_.erase(account);
  if (!table) return {};
  if (*table < 0 || static_cast<std::size_t>(*table) >= tables_.size())
    return {404, "there is no table " + std::to_string(*table), ""};
  const Table& chosen = *tables_[static_cast<std::size_t>(*table)];
  if (chosen.roundInProgress())
    return {409, "a round is running at table " + std::to_string(*table) + "; sit down after it", ""};
  if (!chosen.hasRoomForHuman()) return {409, "table " + std::to_string(*table) + " has no free seat", ""};
  chosenTables_[account] = *table;
  return {};
}

std::optional<std::string> Server::refuseChosenTable(const std::string& account) {
  const auto chosen = chosenTables_.find(account);
  if (chosen == chosenTables_.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(chosen->second);
  if (index < tables_.size() && tables_[index]->hasRoomForHuman()) return std::nullopt;
  chosenTables_.erase(chosen);
  return "table " + std::to_string(index) + " filled up before the login";
}

Table& Server::openTable() {
  const int id = static_cast<int>(tables_.size());
  const std::uint64_t seed = settings_.seed ? *settings_.seed + 0x9E3779B97F4A7C15ULL * id : seedFromSystem();
  TableHost& host = *this;
  tables_.push_back(std::make_unique<Table>(id, settings_.table, scheduler_, host, seed));
  return *tables_.back();
}

Session* Server::connectionOf(const PlayerLink& link) {
  if (link.connection == 0) return nullptr;
  auto it = sessions_.find(link.connection);
  return it == sessions_.end() ? nullptr : it->second.get();
}

wire::Packet Server::numberForLink(PlayerLink& link, const wire::Packet& packet) {
  wire::Packet numbered = packet;
  if (numbered.command() == toByte(Command::Deal)) link.stream.roundStarts();
  if (numbered.command() == toByte(Command::Settlement)) link.stream.roundEnds();
  link.stream.stamp(numbered);
  return numbered;
}

void Server::sendToLink(PlayerLink& link, const wire::Packet& packet) {
  wire::Packet numbered = numberForLink(link, packet);
  if (Session* session = connectionOf(link)) session->send(numbered);
}

const PlayerLink* Server::linkOf(const std::string& account) const {
  auto it = online_.find(account);
  if (it == online_.end()) return nullptr;
  auto link = links_.find(it->second);
  return link == links_.end() ? nullptr : &link->second;
}

void Server::onClose(Session& session) {
  // The session object lives until its last pending handler has run.
  asio::post(io_, [this, id = session.id()] { sessions_.erase(id); });
  forgetUnlogged(session);
  uncountLoggedIn(session);
  auto it = links_.find(session.link);
  const bool current = it != links_.end() && it->second.connection == session.id();
  logFrom(session.address(), "connection " + std::to_string(session.id()) + " closed" +
                                 (current ? " (" + it->second.account + ")" : ""));
  if (!current || stopped_) return;
  PlayerLink& link = it->second;
  link.connection = 0;
  if (link.spectator) {
    forgetSpectator(link);
    return;
  }
  const bool midRound = link.tableIndex >= 0 && tables_[link.tableIndex]->roundInProgress();
  if (midRound && !link.leaving) {
    holdSeat(link);
    return;
  }
  releaseLink(link.id, true);
}

void Server::releaseLink(LinkId id, bool connectAgain) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  PlayerLink& link = it->second;
  scheduler_.cancel(link.holdTimer);
  held_.erase(id);
  if (Session* session = connectionOf(link)) {
    session->link = 0;
    session->closeAfterSending();
  }
  const std::string account = link.account;
  if (link.tableIndex >= 0 && link.seat >= 0 && !stopped_) {
    Table& table = *tables_[link.tableIndex];
    const bool midRound = table.roundInProgress();
    const int seat = link.seat;
    link.tableIndex = -1;
    link.seat = -1;
    tellSpectatorsOfLeaving(table.id(), seat, account, midRound);
    table.leave(seat);
    if (midRound) store_->post([account](AccountStore& s) { s.countDisconnection(account); });
  }
  if (connectAgain) {
    codes_.closeTable(account, link.code);
    keepClosedStream(link);
  }
  online_.erase(account);
  links_.erase(it);
  releaseClusterSeat(account);
}

// Each connection is looked at once a second, a tenth of them every 100 ms:
// one pass over 20,000 connections takes the loop several milliseconds, which
// every play arriving meanwhile would wait for.
void Server::sweepIdle() {
  constexpr std::size_t kSlices = 10;
  sweepTimer_.expires_after(std::chrono::milliseconds(1000 / kSlices));
  sweepTimer_.async_wait([this](const std::error_code& ec) {
    if (ec || stopped_) return;
    const auto now = now_();
    const auto limit = std::chrono::seconds(settings_.idleSeconds);
    const auto loginLimit = std::chrono::seconds(settings_.loginSeconds);
    std::vector<std::shared_ptr<Session>> silent, late;
    // By buckets: a rehash between slices only moves a connection's turn.
    const std::size_t buckets = sessions_.bucket_count();
    const std::size_t fromBucket = buckets * sweepSlice_ / kSlices;
    const std::size_t toBucket = buckets * (sweepSlice_ + 1) / kSlices;
    sweepSlice_ = (sweepSlice_ + 1) % kSlices;
    for (std::size_t b = fromBucket; b < toBucket; ++b) {
      for (auto it = sessions_.begin(b); it != sessions_.end(b); ++it) {
        auto& session = it->second;
        if (!session->open()) continue;
        if (session->link == 0 && now - session->connectedAt() >= loginLimit) {
          late.push_back(session);
          continue;
        }
        if (now - session->lastHeard() < limit) continue;
        auto link = links_.find(session->link);
        bool waits = false;
        if (link != links_.end() && link->second.tableIndex >= 0) {
          const PlayerLink& l = link->second;
          // A spectator is silent like the player it watches (the client sends
          // no keep-alive after its first deal): it may stay while that
          // player's round runs or that player waits for the others.
          waits = tables_[l.tableIndex]->waitsForOthers(l.seat);
        }
        if (!waits) silent.push_back(session);
      }
    }
    for (auto& session : late) {
      logFrom(session->address(), "connection " + std::to_string(session->id()) + " did not log in within " +
                                      std::to_string(settings_.loginSeconds) + " s; closing");
      session->close();
    }
    for (auto& session : silent) {
      logFrom(session->address(), "connection " + std::to_string(session->id()) + " silent for " +
                                      std::to_string(settings_.idleSeconds) + " s; closing");
      session->close();
    }
    if (sweepSlice_ == 0)
      for (const auto& summary : peerLog_.expire(now)) logger_(summary);
    sweepIdle();
  });
}

std::string Server::issueCode(const std::string& account, CodePurpose purpose) {
  return codes_.issue(account, purpose);
}

// ---- TableHost -------------------------------------------------------------

void Server::deliver(SessionId id, const wire::Packet& packet) {
  auto it = links_.find(id);
  if (it != links_.end()) sendToLink(it->second, packet);
}

Account Server::takeBot() {
  for (int n = 1;; ++n) {
    std::string name = "bot-" + std::to_string(n);
    if (!botsSeated_.insert(name).second) continue;
    auto it = botAccounts_.find(name);
    if (it == botAccounts_.end()) {
      // A new bot: its account is written before any settlement of its
      // round, the worker runs jobs in order.
      it = botAccounts_.emplace(name, newAccount(name, true, settings_.startCoins, settings_.levelThresholds)).first;
      store_->post([name](AccountStore& s) { s.findOrCreate(name, true); });
    }
    return it->second;
  }
}

bool Server::offLoop(std::function<std::function<void()>()> work) {
  if (!botWorkers_ || stopped_) return false;
  return botWorkers_->tryPost([&io = io_, work = std::move(work)] {
    // The searches yield the processor to the event loop when they share it.
    static thread_local const bool niced = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kBotSearchNice) == 0;
    (void)niced;
    asio::post(io, work());
  });
}

void Server::releaseBot(const std::string& name) { botsSeated_.erase(name); }

void Server::recordSettlement(SettlementRequest request, SettlementDone done) {
  request.roundId = roundId(settings_.serverName, ++roundSequence_);
  // The worker writes the settlements queued together in one transaction
  // and times it where it runs.
  std::weak_ptr<bool> alive = alive_;
  store_->settle(io_, std::move(request),
                 [this, alive, done = std::move(done)](std::optional<SettlementOutcome> outcome,
                                                       std::chrono::steady_clock::duration took) {
                   if (alive.expired() || stopped_) return;
                   loopMetrics_.settlement.observe(took);
                   std::optional<std::vector<Account>> after;
                   if (outcome) {
                     after = std::move(outcome->after);
                     ++loopMetrics_.roundsSettled;
                     for (const Account& a : *after)
                       if (a.bot) botAccounts_[a.name] = a;
                   }
                   done(std::move(after));
                 });
}

void Server::refillBot(Account& bot) {
  const std::string name = bot.name;
  const std::int64_t coins = settings_.startCoins;
  store_->post([name, coins](AccountStore& s) { s.refillCoins(name, coins); });
  bot.coins = coins;
  botAccounts_[name] = bot;
  log(bot.name + " is given " + std::to_string(settings_.startCoins) + " coins again");
}

void Server::unseated(SessionId id) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  // The table has already given the seat up.
  it->second.tableIndex = -1;
  it->second.seat = -1;
  releaseLink(id, it->second.connection != 0);
}

}  // namespace velmora::server
