#include "server/server.h"

#include <httplib.h>
#include <sys/random.h>

#include <filesystem>
#include <iostream>

#include "server/packets.h"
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

}  // namespace

void logToStderr(const std::string& line) { std::cerr << "velmora-server: " << line << std::endl; }

Server::Server(asio::io_context& io, ServerSettings settings, Logger logger, NowFunction now)
    : io_(io),
      settings_(std::move(settings)),
      logger_(std::move(logger)),
      now_(std::move(now)),
      accounts_((std::filesystem::path(settings_.dataDir) / "accounts.sqlite3").string(), settings_.startCoins,
                settings_.levelThresholds),
      codes_(std::chrono::seconds(settings_.codeLifetimeSeconds), now_),
      scheduler_(io),
      acceptor_(io),
      sweepTimer_(io) {
  serverTag_ = static_cast<std::uint16_t>(seedFromSystem());
}

Server::~Server() { stop(); }

void Server::start() {
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address(settings_.listenHost), settings_.listenPort);
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(asio::socket_base::max_listen_connections);
  gamePort_ = acceptor_.local_endpoint().port();
  acceptNext();
  startLobbyApi();
  sweepIdle();
}

std::string Server::listeningLine() const {
  return "velmora-server: listening on " + settings_.listenHost + ":" + std::to_string(gamePort_) + ", lobby api on " +
         settings_.lobbyHost + ":" + std::to_string(lobbyPort_);
}

void Server::stop() {
  if (stopped_) return;
  stopped_ = true;
  if (http_) http_->stop();
  if (httpThread_.joinable()) httpThread_.join();
  std::error_code ignored;
  acceptor_.close(ignored);
  sweepTimer_.cancel();
  auto sessions = sessions_;
  for (auto& [id, session] : sessions) session->close();
  tables_.clear();
}

void Server::acceptNext() {
  acceptor_.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec) {
      if (ec != asio::error::operation_aborted && !stopped_) acceptNext();
      return;
    }
    auto session = std::make_shared<Session>(std::move(socket), nextSessionId_++, serverTag_, now_);
    sessions_.emplace(session->id(), session);
    log("connection " + std::to_string(session->id()) + " from " + session->peer());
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
    acceptNext();
  });
}

void Server::onPacket(Session& session, const wire::Packet& p) {
  if (session.account.empty()) {
    onLogin(session, p);
    return;
  }
  const std::uint8_t command = p.command();
  if (!isClientCommand(command)) {
    log("connection " + std::to_string(session.id()) + " (" + session.account + ") sent command " +
        std::to_string(command) + "; closing");
    session.close();
    return;
  }
  if (command == toByte(Command::KeepAlive) || command == toByte(Command::Login)) return;
  if (session.tableIndex < 0) return;
  Table& table = *tables_[session.tableIndex];
  if (command == toByte(Command::Departure) && p.subCommand() == wire::kLeaveTable) {
    log(session.account + " leaves the table");
    session.closeAfterSending();  // onClose takes the seat back
    return;
  }
  table.onPacket(session.seat, p);
}

void Server::onLogin(Session& session, const wire::Packet& p) {
  if (p.command() != toByte(Command::Login)) {
    log("connection " + std::to_string(session.id()) + " sent command " + std::to_string(p.command()) +
        " before logging in; closing");
    session.close();
    return;
  }
  if (p[wire::offset::kReconnectMark] == wire::kReconnectLoginMark) {
    log("connection " + std::to_string(session.id()) + ": reconnection refused (not offered)");
    session.send(reconnectResult(2));
    session.closeAfterSending();
    return;
  }
  // LoginPacket: account name from byte 16 (16 bytes), the code from byte 32.
  const std::string name(wire::rawSingleByteText(p, wire::Field{16, 16}));
  const std::string code(wire::rawSingleByteText(p, wire::Field{32, 228}));
  LoginResultFields result;
  if (!isValidAccountName(name) || !codes_.redeem(name, code)) {
    log("login refused for '" + (isValidAccountName(name) ? name : std::string("?")) + "': wrong, used or expired code");
    result.result = wire::kLoginVerificationFailed;
    session.send(loginResult(result));
    session.closeAfterSending();
    return;
  }
  if (online_.contains(name)) {
    log("login refused for '" + name + "': already playing");
    result.result = wire::kLoginRefused;
    session.send(loginResult(result));
    session.closeAfterSending();
    return;
  }
  accounts_.countLogin(name);
  Account account = accounts_.findOrCreate(name);
  session.account = name;
  online_[name] = session.id();
  log("login " + name + " on connection " + std::to_string(session.id()));
  result.result = wire::kLoginAccepted;
  result.missedTurnLimit = static_cast<std::uint8_t>(settings_.table.missedTurnLimit);
  result.clockSeconds = static_cast<std::uint8_t>(settings_.table.turnClockSeconds);
  result.advert1 = settings_.advert1;
  result.advert2 = settings_.advert2;
  session.send(loginResult(result));
  seat(session, account);
}

void Server::seat(Session& session, const Account& account) {
  Table& table = tableWithRoom();
  session.tableIndex = table.id();
  session.seat = table.seatHuman(account, session.id());
  log(account.name + " sits at table " + std::to_string(table.id()) + " seat " + std::to_string(session.seat));
}

Table& Server::tableWithRoom() {
  // Join other people first, then an empty table, then open a new one.
  for (auto& t : tables_)
    if (t->hasRoomForHuman() && t->humanCount() > 0) return *t;
  for (auto& t : tables_)
    if (t->hasRoomForHuman()) return *t;
  const int id = static_cast<int>(tables_.size());
  const std::uint64_t seed = settings_.seed ? *settings_.seed + 0x9E3779B97F4A7C15ULL * id : seedFromSystem();
  TableHost& host = *this;
  tables_.push_back(std::make_unique<Table>(id, settings_.table, scheduler_, host, seed));
  return *tables_.back();
}

void Server::onClose(Session& session) {
  // The session object lives until its last pending handler has run.
  asio::post(io_, [this, id = session.id()] { sessions_.erase(id); });
  log("connection " + std::to_string(session.id()) + " closed" +
      (session.account.empty() ? "" : " (" + session.account + ")"));
  if (!session.account.empty()) {
    online_.erase(session.account);
    if (session.tableIndex >= 0 && session.seat >= 0 && !stopped_) {
      Table& table = *tables_[session.tableIndex];
      const bool midRound = table.roundInProgress();
      const int seat = session.seat;
      session.tableIndex = -1;
      session.seat = -1;
      table.leave(seat);
      if (midRound) accounts_.countDisconnection(session.account);
    }
  }
  session.tableIndex = -1;
  session.seat = -1;
}

void Server::sweepIdle() {
  sweepTimer_.expires_after(std::chrono::seconds(1));
  sweepTimer_.async_wait([this](const std::error_code& ec) {
    if (ec || stopped_) return;
    const auto now = now_();
    const auto limit = std::chrono::seconds(settings_.idleSeconds);
    std::vector<std::shared_ptr<Session>> silent;
    for (auto& [id, session] : sessions_) {
      if (!session->open() || now - session->lastHeard() < limit) continue;
      bool waits = session->tableIndex >= 0 && session->seat >= 0 &&
                   tables_[session->tableIndex]->waitsForOthers(session->seat);
      if (!waits) silent.push_back(session);
    }
    for (auto& session : silent) {
      log("connection " + std::to_string(session->id()) + " silent for " + std::to_string(settings_.idleSeconds) +
          " s; closing");
      session->close();
    }
    sweepIdle();
  });
}

std::string Server::issueCode(const std::string& account) {
  accounts_.findOrCreate(account);
  return codes_.issue(account);
}

// ---- TableHost -------------------------------------------------------------

void Server::deliver(SessionId id, const wire::Packet& packet) {
  auto it = sessions_.find(id);
  if (it != sessions_.end()) it->second->send(packet);
}

Account Server::takeBot() {
  for (int n = 1;; ++n) {
    std::string name = "bot-" + std::to_string(n);
    if (botsSeated_.insert(name).second) return accounts_.findOrCreate(name, true);
  }
}

void Server::releaseBot(const std::string& name) { botsSeated_.erase(name); }

std::optional<std::vector<Account>> Server::recordSettlement(const std::vector<AccountChange>& changes,
                                                             const std::string& summary) {
  return accounts_.applySettlement(changes, summary);
}

void Server::refillBot(Account& bot) {
  accounts_.refillCoins(bot.name, settings_.startCoins);
  bot.coins = settings_.startCoins;
}

void Server::unseated(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  it->second->tableIndex = -1;
  it->second->seat = -1;
  it->second->closeAfterSending();
}

}  // namespace velmora::server
