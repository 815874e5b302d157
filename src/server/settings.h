// Everything a table and the server need to know about how the game is run.
// Filled from the command line (options.cpp); tests build it directly.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bots/level.h"

namespace velmora::server {

// How the landlord of a round is decided: each player in turn is asked to
// take the role (call), players bid 10/20/30 for it (bid), or each in turn
// may grab it without looking at its cards or look and then take it, after
// which the doubling calls raise the stakes (grab).
enum class CallingKind : std::uint8_t { CallLandlord, ScoreBidding, BlindGrab };
inline constexpr int kCallingKinds = 3;

// The landlord packet carries the base score in 15 bits (its high byte stays
// below 128), and the score sheet shows that figure.
inline constexpr std::int64_t kMaxBaseScore = 0x7FFF;

struct TableSettings {
  CallingKind calling = CallingKind::CallLandlord;
  // Tables of every protocol side by side: table i runs protocol i mod 3
  // (call, bid, grab), whatever `calling` says.
  bool mixedCalling = false;
  int wildCardCount = 4;          // 0..4 cards of the wild rank carry the wild mark
  std::int64_t baseScore = 10;
  std::uint8_t unit = 1;          // 1 = coins, anything else = gold bars
  int turnClockSeconds = 20;      // the client's play clock (DefaultClockSeconds)
  int callClockSeconds = 10;      // the client's calling clock
  int graceSeconds = 3;           // our clocks run this much longer than the client's
  int missedTurnLimit = 3;        // sent to the client; it hides itself after that many
  std::int64_t minimumCoins = 1;  // a player below this after a settlement leaves
  int botFillMs = 1000;           // an empty seat waits this long for a human
  int botThinkMs = 800;           // a bot's pause before it acts
  int redealMs = 1500;            // pause between an abandoned calling and the new deal
  // How well the bots play: every table at `botLevel`, or, when `botLevels`
  // is not empty, table by table in turn through it (see botLevelOf).
  bots::BotLevel botLevel = bots::BotLevel::Normal;
  std::vector<bots::BotLevel> botLevels;
  // Settle without keeping the rounds' records (load runs that weigh what
  // keeping them costs).
  bool noRoundRecords = false;
};

// Points needed for levels 1..40; level n is reached at levelPoints[n - 1].
std::array<std::int64_t, 40> defaultLevelThresholds();

struct ServerSettings {
  std::string listenHost = "127.0.0.1";
  std::uint16_t listenPort = 8000;
  // The game address the lobby API hands out; empty: the listening address,
  // or 127.0.0.1 when that is a wildcard (0.0.0.0, ::).
  std::string publicHost;
  std::string lobbyHost = "127.0.0.1";
  std::uint16_t lobbyPort = 8001;
  std::string dataDir = ".";
  // postgresql://...: the accounts live in PostgreSQL; empty: SQLite in dataDir.
  std::string database;
  // Unique among the servers sharing a database; round ids carry it.
  std::string serverName = "local";
  std::string caption = "Velmora";      // table caption handed to the lobby
  std::string advert1;                  // advertisement addresses of the login result
  std::string advert2;
  std::int64_t startCoins = 10000;      // grant of a new account
  int idleSeconds = 60;                 // a silent connection is closed after this
  int codeLifetimeSeconds = 60;
  // The seat of a player whose connection dropped during a round waits this
  // long for its reconnect login (the client gives up after 21 tries 3 s
  // apart, about 66 s).
  int reconnectHoldSeconds = 90;
  // After a player's table closed, the code of its last login is good once
  // more for this long: the lobby's "connect again" logs in with it.
  int connectAgainSeconds = 60;
  // Connections that have not logged in: closed after loginSeconds; beyond
  // these caps (in total, and from one address) the oldest is closed.
  int loginSeconds = 10;
  int maxUnloggedConnections = 256;
  int maxUnloggedPerAddress = 16;
  // Logged-in connections (players and spectators) from one address; 0: no
  // limit. And descriptors kept for players' logins and the lobby API: a
  // spectator's login is refused once the process's descriptors reach them.
  int maxLoginsPerAddress = 64;
  int descriptorReserve = 64;
  // The process's descriptor limit as the reserve sees it; 0: the system's.
  std::size_t descriptorLimit = 0;
  // A peer whose queue of unsent packets reaches this is cut off.
  std::size_t sendQueuePackets = 512;
  // The kernel's send buffer of each game socket; 0: the system's choice.
  int socketSendBufferBytes = 0;
  // The HTTP layer (lobby API, metrics): threads running the handlers and
  // complete requests that may wait for one (beyond: 503); the time a whole
  // request may take to arrive, and its answer to leave; open connections
  // from one address and in all (beyond: closed at once).
  int httpWorkers = 16;
  int httpQueuedRequests = 64;
  int httpRequestMs = 5000;
  int httpWriteMs = 5000;
  int httpConnectionsPerAddress = 32;
  int httpConnections = 1024;
  // HTTPS for the lobby API: both files, PEM. Without them the API is plain
  // HTTP, which is served only on a loopback address unless lobbyInsecure.
  std::string lobbyTlsCert;
  std::string lobbyTlsKey;
  bool lobbyInsecure = false;
  // GET /metrics and GET /healthz on this address (--metrics HOST:PORT), or off.
  bool metricsEnabled = false;
  std::string metricsHost = "127.0.0.1";
  std::uint16_t metricsPort = 0;
  // Argon2id cost of the account passwords: libsodium's minimum instead of
  // the standard cost, for tests and load runs only (--password-cost low).
  bool cheapPasswordHashing = false;
  // Wrong passwords tolerated within failedPasswordWindowSeconds, per
  // account and per address, before the lobby API refuses to try more.
  int failedPasswordsPerAccount = 5;
  int failedPasswordsPerAddress = 20;
  int failedPasswordWindowSeconds = 60;
  // New accounts (each carries the start grant) from one address within an
  // hour, and in all within a minute; beyond them creation is refused (429).
  int newAccountsPerAddressPerHour = 5;
  int newAccountsPerMinute = 60;
  // Tables where three of our bots play among themselves from the start,
  // round after round, with no human ever seated (load runs and soaks).
  int botTables = 0;
  // Threads that run the hard bots' searches off the event loop.
  int botWorkers = 1;
  // Round records are kept this many days (0: for ever).
  int keepRoundsDays = 30;
  std::optional<std::uint64_t> seed;    // reproducible deals
  std::array<std::int64_t, 40> levelThresholds = defaultLevelThresholds();
  TableSettings table;
  // SIGTERM: running rounds may play on this long before the server closes.
  int drainSeconds = 120;
  // The log's file (reopened on SIGHUP); empty: standard error.
  std::string logFile;
  // What this run does instead of serving: set by --check-config.
  bool checkConfigOnly = false;
  // --audit: check the store's ledger and settlements, then exit.
  bool auditOnly = false;
  std::string configFile;  // the --config file read, for messages
};

}  // namespace velmora::server
