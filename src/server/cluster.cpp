// Several servers over one PostgreSQL: each writes a heartbeat row with its
// game address and table list every 5 s (on the database worker) and reads
// the others' back; a server whose heartbeat is older than 15 s counts as
// gone. The lobby API of any server lists every live server's tables and
// may hand out a seat at another server: the code then waits in the
// database (as its hash), and the server the player logs in to takes it
// from there, once. Codes a server hands out for itself go there too, so
// that the newest code of an account, from whichever server, is its only
// good one. An account sits at one table across all servers (the
// `seated` rows); a gone server's seats are free again. A draining server
// says so in its heartbeat: the others stop listing it and sending players
// to it, while its seats stay held until its last round is settled.
#include <openssl/evp.h>

#include <utility>

#include <nlohmann/json.hpp>

#include "server/lobby_api/table_list.h"
#include "wire/commands.h"
#include "server/server.h"

namespace velmora::server {
namespace {

constexpr std::chrono::seconds kHeartbeatEvery{5};

std::string hexSha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

}  // namespace

std::string codeHash(const std::string& code) { return hexSha256(code); }

void Server::heartbeatLater(std::chrono::milliseconds delay) {
  if (!clustered() || stopped_) return;
  heartbeatTimer_ = scheduler_.after(delay, [this] {
    heartbeatTimer_ = 0;
    if (stopped_) return;
    const nlohmann::json own = describeTables(tables_, settings_.table)["tables"];
    ServerEntry self{settings_.serverName, publicHost(), gamePort_, static_cast<int>(own.size()), own.dump(),
                     draining_};
    withStore<std::vector<ServerEntry>>(
        [self](AccountStore& s) { return s.heartbeat(self, kHeartbeatFreshSeconds); },
        [this](std::optional<std::vector<ServerEntry>> live) {
          if (live) {
            std::erase_if(*live, [this](const ServerEntry& e) { return e.name == settings_.serverName; });
            otherServers_ = std::move(*live);
          }
          heartbeatLater(std::exchange(heartbeatAgain_, false) ? std::chrono::milliseconds(0) : kHeartbeatEvery);
        });
  });
}

void Server::heartbeatNow() {
  if (!clustered() || stopped_) return;
  if (!heartbeatTimer_) {
    heartbeatAgain_ = true;
    return;
  }
  scheduler_.cancel(heartbeatTimer_);
  heartbeatLater(std::chrono::milliseconds(0));
}

nlohmann::json Server::everyTable() {
  nlohmann::json list = describeTables(tables_, settings_.table);
  for (auto& t : list["tables"]) t["server"] = settings_.serverName;
  for (const ServerEntry& other : otherServers_) {
    auto theirs = nlohmann::json::parse(other.tableList, nullptr, false);
    if (!theirs.is_array()) continue;
    for (auto& t : theirs) {
      if (!t.is_object()) continue;
      t["server"] = other.name;
      list["tables"].push_back(std::move(t));
    }
  }
  return list;
}

std::optional<SeatAnswer> Server::chooseOtherServer(const std::optional<std::string>& server, std::optional<int> table) {
  if (!clustered()) {
    if (server && *server != settings_.serverName) return SeatAnswer{404, "there is no server " + *server, ""};
    return std::nullopt;
  }
  if (server && *server != settings_.serverName) {
    auto it = std::find_if(otherServers_.begin(), otherServers_.end(),
                           [&](const ServerEntry& e) { return e.name == *server; });
    if (it == otherServers_.end()) return SeatAnswer{404, "there is no server " + *server + " (or it is gone)", ""};
    SeatAnswer answer;
    answer.server = it->name;
    answer.host = it->host;
    answer.port = static_cast<std::uint16_t>(it->port);
    if (table) {
      auto theirs = nlohmann::json::parse(it->tableList, nullptr, false);
      const nlohmann::json* found = nullptr;
      if (theirs.is_array())
        for (const auto& t : theirs)
          if (t.is_object() && t.value("table", -1) == *table) found = &t;
      if (!found) return SeatAnswer{404, "there is no table " + std::to_string(*table) + " at " + *server, ""};
      if (found->value("free", 0) <= 0)
        return SeatAnswer{409, "table " + std::to_string(*table) + " at " + *server + " has no free seat", ""};
      answer.table = *table;
    }
    return answer;
  }
  if (server || table) return std::nullopt;  // this server's table
  // No choice made: the server with the most free seats at tables where
  // somebody sits, else the one with the fewest tables; this one on a tie.
  auto score = [](const nlohmann::json& tables) {
    int free = 0;
    for (const auto& t : tables)
      if (t.is_object() && t.value("humans", 0) > 0) free += t.value("free", 0);
    return free;
  };
  const nlohmann::json own = describeTables(tables_, settings_.table)["tables"];
  const ServerEntry* best = nullptr;
  int bestFree = score(own);
  for (const ServerEntry& other : otherServers_) {
    auto theirs = nlohmann::json::parse(other.tableList, nullptr, false);
    const int free = theirs.is_array() ? score(theirs) : 0;
    if (free > bestFree) {
      bestFree = free;
      best = &other;
    }
  }
  if (bestFree == 0) {
    int fewest = static_cast<int>(own.size());
    for (const ServerEntry& other : otherServers_)
      if (other.tables < fewest) {
        fewest = other.tables;
        best = &other;
      }
  }
  if (!best) return std::nullopt;
  SeatAnswer answer;
  answer.server = best->name;
  answer.host = best->host;
  answer.port = static_cast<std::uint16_t>(best->port);
  return answer;
}

void Server::takeCodeForLogin(Session& session, const LoginRequest& login,
                              std::function<void(Session&, std::optional<int>)> taken) {
  session.link = kLoginPending;
  withStore<std::optional<int>>(
      [account = login.account, hash = codeHash(login.code), me = settings_.serverName](AccountStore& s) {
        return s.takeLoginCode(account, hash, me);
      },
      [this, id = session.id(), taken = std::move(taken)](std::optional<std::optional<int>> table) {
        if (Session* pending = takePendingLogin(id)) taken(*pending, table ? *table : std::nullopt);
      });
}

void Server::redeemElsewhere(Session& session, const LoginRequest& login) {
  takeCodeForLogin(session, login, [this, login](Session& session, std::optional<int> table) {
    if (!table) {
      refuseLogin(session, wire::kLoginVerificationFailed,
                  "login refused for '" + login.account + "': wrong, used or expired code");
      return;
    }
    if (online_.contains(login.account)) {
      refuseLogin(session, wire::kLoginRefused, "login refused for '" + login.account + "': already playing");
      return;
    }
    if (*table >= 0)
      chosenTables_[login.account] = *table;
    else
      chosenTables_.erase(login.account);
    log("seat code for " + login.account + " from another server taken");
    admitPlayer(session, login);
  });
}

Server::CodeShared Server::shareCode(const std::string& account, const std::string& code, const std::string& server,
                                     int table) {
  if (!clustered()) return CodeShared::kKept;
  // Answered before the code is handed out: a code asked of another server
  // afterwards is written after this one, and replaces it.
  auto kept = fromStore<bool>([account, hash = codeHash(code), server, table, life = settings_.codeLifetimeSeconds](
                                  AccountStore& s) { return s.putLoginCode(account, hash, server, table, life); });
  if (!kept) return CodeShared::kNoAnswer;
  if (*kept) return CodeShared::kKept;
  // The database knows before this server's next heartbeat does.
  asio::post(io_, [this, server] {
    std::erase_if(otherServers_, [&](const ServerEntry& e) { return e.name == server; });
  });
  return CodeShared::kServerDrains;
}

void Server::confirmOwnCode(Session& session, const LoginRequest& login, CodePurpose purpose) {
  takeCodeForLogin(session, login, [this, login, purpose](Session& session, std::optional<int> table) {
    if (!table) {
      refuseLogin(session, wire::kLoginVerificationFailed,
                  "login refused for '" + login.account + "': a newer code was issued");
      return;
    }
    admitWithCode(session, login, purpose);
  });
}

void Server::releaseClusterSeat(const std::string& account) {
  if (!clustered()) return;
  store_->post([account, me = settings_.serverName](AccountStore& s) { s.releaseSeat(account, me); });
}

}  // namespace velmora::server
