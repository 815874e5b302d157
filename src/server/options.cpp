/*
 * Turns the command line and an optional configuration file into ServerSettings. One ordered table
 * maps each long option name to a value label, a default text, a help line and an apply function
 * that parses the value and writes one settings field. parseOptions, applyConfigText, helpText and
 * configTemplate all read that table. The file is applied first and the command line afterwards
 * onto the same settings, so a command-line value overwrites the file's. Each failure comes back
 * as an OptionError carrying its message.
 */
#include "server/options.h"

#include "server/store/account_store.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "server/table/bot_driver.h"

namespace velmora::server {
namespace {

// Accepts only text that from_chars consumes completely and whose value lies within low..high. For
// example, "12x", "" and an out-of-range "200" for 5..120 all give nullopt.
template <typename T>
std::optional<T> parseNumber(const std::string& text, T low, T high) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// Splits at the last colon, so "::1:8000" gives host "::1" and port 8000. ":8000" is rejected
// because the host would be empty, and port 0 passes the range check. host and port are written
// only on success.
bool parseEndpoint(const std::string& text, std::string& host, std::uint16_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  auto number = parseNumber<std::uint16_t>(text.substr(colon + 1), 0, 65535);
  if (!number) return false;
  host = text.substr(0, colon);
  port = *number;
  return true;
}

// One entry of the option table. The default text is used only by helpText and configTemplate;
// parsing never applies it.
struct Option {
  std::string valueName;  // empty: a switch that takes no value
  std::string defaultValue;  // as the configuration file would spell it; empty: none
  std::string help;
  // Parses the text value into the settings and returns false when the text is not acceptable; the
  // callers turn false into "bad value for".
  std::function<bool(ServerSettings&, const std::string&)> apply;
  bool isSwitch() const { return valueName.empty(); }
};

// Builds a numeric option that binds its range into the lambda. field is a callable that returns a
// reference to the settings member to write, and that member is left untouched when parsing fails.
template <typename T, typename Field>
Option number(std::string defaultValue, std::string help, T low, T high, Field field) {
  return {"N", std::move(defaultValue), std::move(help), [=](ServerSettings& s, const std::string& v) {
            auto n = parseNumber<T>(v, low, high);
            if (!n) return false;
            field(s) = *n;
            return true;
          }};
}

// A switch on the command line; in the configuration file `name = true` or
// `name = false`.
template <typename Field>
Option toggle(std::string help, Field field) {
  // The empty value name marks a switch. parseOptions hands it "true" when no "=value" is given,
  // and a configuration file must spell "true" or "false" exactly.
  return {"", "false", std::move(help), [=](ServerSettings& s, const std::string& v) {
            if (v != "true" && v != "false") return false;
            field(s) = v == "true";
            return true;
          }};
}


// Refuses an empty name and any name containing a NUL byte.
bool isFileName(const std::string& v) { return !v.empty() && v.find('\0') == std::string::npos; }

// A function-local static is built once, on the first call. Because std::map orders its keys, the
// help text and the configuration template list the options alphabetically.
const std::map<std::string, Option>& optionTable() {
  static const std::map<std::string, Option> table = {
      {"--listen", {"HOST:PORT", "127.0.0.1:8000", "game connections (port 0 = any free port)",
                    [](ServerSettings& s, const std::string& v) { return parseEndpoint(v, s.listenHost, s.listenPort); }}},
      {"--lobby-api", {"HOST:PORT", "127.0.0.1:8001", "HTTP lobby API (port 0 = any free port)",
                       [](ServerSettings& s, const std::string& v) { return parseEndpoint(v, s.lobbyHost, s.lobbyPort); }}},
      {"--public-host", {"HOST", "", "game address the lobby API hands out (default: the --listen host, or 127.0.0.1 "
                                     "when that is 0.0.0.0 or ::)",
                         [](ServerSettings& s, const std::string& v) {
                           // The value is stored before the check. Acceptance needs 1..253 bytes
                           // and none of space, '$', '"', '\\' or '/'.
                           s.publicHost = v;
                           return !v.empty() && v.size() <= 253 &&
                                  v.find_first_of(" $\"\\/") == std::string::npos;
                         }}},
      {"--data", {"DIR", ".", "folder of accounts.sqlite3",
                  [](ServerSettings& s, const std::string& v) { s.dataDir = v; return isFileName(v); }}},
      {"--database", {"URL", "", "postgresql://... : keep the accounts in PostgreSQL (several servers may share "
                                 "it) instead of SQLite in the --data folder",
                      [](ServerSettings& s, const std::string& v) { s.database = v; return isPostgresAddress(v); }}},
      {"--server-name", {"NAME", "local", "this server's name, unique among the servers sharing a database: "
                                          "1..32 letters, digits, '.', '_' or '-'; round ids carry it",
                         [](ServerSettings& s, const std::string& v) {
                           // Stored first, then validated with the rule that isValidServerName
                           // states.
                           s.serverName = v;
                           return isValidServerName(v);
                         }}},
      {"--audit", toggle("check the accounts against the coin ledger and every settlement against zero-sum, print "
                         "one line per fault, and exit (1 on any fault)",
                         [](ServerSettings& s) -> bool& { return s.auditOnly; })},
      {"--caption", {"TEXT", "Velmora", "table caption handed out by the lobby API",
                     [](ServerSettings& s, const std::string& v) { s.caption = v; return true; }}},
      {"--advert1", {"URL", "", "first advertisement address of the login result (at most 100 bytes)",
                     [](ServerSettings& s, const std::string& v) { s.advert1 = v; return v.size() <= 100; }}},
      {"--advert2", {"URL", "", "second advertisement address of the login result (at most 50 bytes)",
                     [](ServerSettings& s, const std::string& v) { s.advert2 = v; return v.size() <= 50; }}},
      {"--calling", {"call|bid|grab|mixed", "call",
                     "calling protocol of the tables: call the landlord, score bidding, blind grab with "
                     "doubling calls, or every protocol in turn by table (table i runs protocol i mod 3)",
                     [](ServerSettings& s, const std::string& v) {
                       // "mixed" sets the flag and leaves calling at CallLandlord, since it
                       // matches no other branch. "bid" gives ScoreBidding, and an unknown word is
                       // refused by the return value.
                       s.table.mixedCalling = v == "mixed";
                       s.table.calling = v == "bid"    ? CallingKind::ScoreBidding
                                         : v == "grab" ? CallingKind::BlindGrab
                                                       : CallingKind::CallLandlord;
                       return v == "call" || v == "bid" || v == "grab" || v == "mixed";
                     }}},
      {"--unit", {"coins|gold", "coins", "unit of the amounts on the score sheet",
                  [](ServerSettings& s, const std::string& v) {
                    // Any word other than "coins" maps to 2 here; the return value then refuses
                    // anything but "gold".
                    s.table.unit = v == "coins" ? 1 : 2;
                    return v == "coins" || v == "gold";
                  }}},
      {"--wild-cards", number<int>("4", "WildCardCount 0..4", 0, 4,
                                   [](ServerSettings& s) -> int& { return s.table.wildCardCount; })},
      {"--base-score", number<std::int64_t>("10", "base score of a round, 1..32767", 1, kMaxBaseScore,
                                            [](ServerSettings& s) -> std::int64_t& { return s.table.baseScore; })},
      {"--turn-seconds", number<int>("20", "play clock, DefaultClockSeconds, 5..120", 5, 120,
                                     [](ServerSettings& s) -> int& { return s.table.turnClockSeconds; })},
      {"--call-seconds", number<int>("10", "calling clock, 5..120", 5, 120,
                                     [](ServerSettings& s) -> int& { return s.table.callClockSeconds; })},
      {"--grace-seconds", number<int>("3", "extra seconds our clocks wait beyond the client's", 0, 60,
                                      [](ServerSettings& s) -> int& { return s.table.graceSeconds; })},
      {"--missed-turn-limit", number<int>("3", "MissedTurnLimit sent at login, 0 = none", 0, 255,
                                          [](ServerSettings& s) -> int& { return s.table.missedTurnLimit; })},
      {"--min-coins", number<std::int64_t>("1", "coins a player needs to sit and to stay at a table", 0,
                                           1'000'000'000,
                                           [](ServerSettings& s) -> std::int64_t& { return s.table.minimumCoins; })},
      {"--start-coins", number<std::int64_t>("10000", "coins granted to a new account", 0, 1'000'000'000,
                                             [](ServerSettings& s) -> std::int64_t& { return s.startCoins; })},
      {"--bot-fill-ms", number<int>("1000", "an empty seat waits this long before a bot takes it", 0, 3'600'000,
                                    [](ServerSettings& s) -> int& { return s.table.botFillMs; })},
      {"--bot-think-ms", number<int>("800", "a bot's delay before it acts", 0, 60'000,
                                     [](ServerSettings& s) -> int& { return s.table.botThinkMs; })},
      {"--bot-level", {"easy|normal|hard", "normal",
                       "how well the bots play: easy (a casual player), normal, or hard (searches the unseen "
                       "cards; its search runs on the bot workers, off the event loop)",
                       [](ServerSettings& s, const std::string& v) { return bots::BotLevelNamed(v, s.table.botLevel); }}},
      {"--bot-levels", {"LEVEL,LEVEL,...", "",
                        "bot levels taken by the tables in turn (e.g. easy,normal,hard), in place of --bot-level; "
                        "with --calling mixed each level gets a table of every protocol",
                        [](ServerSettings& s, const std::string& v) { return parseBotLevels(v, s.table.botLevels); }}},
      {"--bot-workers", number<int>("1", "threads for the hard bots' searches, 1..64", 1, 64,
                                    [](ServerSettings& s) -> int& { return s.botWorkers; })},
      {"--bot-tables", number<int>("0", "open N tables where three bots play among themselves from the start, "
                                        "for load runs",
                                   0, 10'000, [](ServerSettings& s) -> int& { return s.botTables; })},
      {"--no-round-records",
       toggle("settle rounds without keeping their records (/api/rounds lists none of them): for load runs that "
              "weigh what keeping them costs",
              [](ServerSettings& s) -> bool& { return s.table.noRoundRecords; })},
      {"--keep-rounds-days", number<int>("30", "keep each round's record N days (0 = for ever)", 0, 100'000,
                                         [](ServerSettings& s) -> int& { return s.keepRoundsDays; })},
      {"--redeal-ms", number<int>("1500", "pause before dealing again when everybody gave up", 0, 60'000,
                                  [](ServerSettings& s) -> int& { return s.table.redealMs; })},
      {"--idle-seconds", number<int>("60", "a silent connection is closed after this", 1, 3600,
                                     [](ServerSettings& s) -> int& { return s.idleSeconds; })},
      {"--reconnect-hold-seconds",
       number<int>("90", "the seat of a player whose connection dropped during a round is held this long for its "
                         "reconnect login",
                   1, 3600, [](ServerSettings& s) -> int& { return s.reconnectHoldSeconds; })},
      {"--connect-again-seconds",
       number<int>("60", "after a table closed, the player's last code is good once more this long (0 = never)", 0,
                   3600, [](ServerSettings& s) -> int& { return s.connectAgainSeconds; })},
      {"--api-workers", number<int>("16", "threads answering lobby API requests (hashing passwords, asking the game "
                                          "loop); 1..256",
                                    1, 256, [](ServerSettings& s) -> int& { return s.httpWorkers; })},
      {"--api-queue", number<int>("64", "complete lobby API requests that may wait for a free worker; beyond this "
                                        "they are answered 503",
                                  0, 100'000, [](ServerSettings& s) -> int& { return s.httpQueuedRequests; })},
      {"--api-request-ms", number<int>("5000", "time a whole lobby API request (head and body) may take to arrive",
                                       100, 600'000, [](ServerSettings& s) -> int& { return s.httpRequestMs; })},
      {"--api-write-ms", number<int>("5000", "time a lobby API answer may take to be written", 100, 600'000,
                                     [](ServerSettings& s) -> int& { return s.httpWriteMs; })},
      {"--api-connections-per-address",
       number<int>("32", "open lobby API connections from one address; more are closed at once", 1, 100'000,
                   [](ServerSettings& s) -> int& { return s.httpConnectionsPerAddress; })},
      {"--api-connections", number<int>("1024", "open lobby API connections in all; more are closed at once", 1,
                                        1'000'000, [](ServerSettings& s) -> int& { return s.httpConnections; })},
      {"--new-accounts-per-hour",
       number<int>("5", "accounts one address may create within an hour (each gets the start grant); more are "
                        "refused with 429",
                   0, 1'000'000, [](ServerSettings& s) -> int& { return s.newAccountsPerAddressPerHour; })},
      {"--new-accounts-per-minute",
       number<int>("60", "accounts that may be created within a minute, from every address together", 0, 1'000'000,
                   [](ServerSettings& s) -> int& { return s.newAccountsPerMinute; })},
      {"--metrics", {"HOST:PORT", "", "serve GET /metrics (Prometheus text) and GET /healthz here, plain HTTP: keep it "
                                    "on loopback or a private network (default: off)",
                     [](ServerSettings& s, const std::string& v) {
                       // metricsEnabled becomes true only when the endpoint parses, so a bad value
                       // both fails and leaves metrics off.
                       s.metricsEnabled = parseEndpoint(v, s.metricsHost, s.metricsPort);
                       return s.metricsEnabled;
                     }}},
      {"--lobby-tls-cert", {"FILE", "", "certificate chain (PEM) of the lobby API: with --lobby-tls-key it serves "
                                        "HTTPS only, TLS 1.2 or newer",
                            [](ServerSettings& s, const std::string& v) { s.lobbyTlsCert = v; return isFileName(v); }}},
      {"--lobby-tls-key", {"FILE", "", "private key (PEM) of --lobby-tls-cert",
                           [](ServerSettings& s, const std::string& v) { s.lobbyTlsKey = v; return isFileName(v); }}},
      {"--lobby-insecure", toggle("serve the lobby API as plain HTTP on an address that is not loopback (passwords "
                                  "cross the network in clear; a warning at start)",
                                  [](ServerSettings& s) -> bool& { return s.lobbyInsecure; })},
      {"--max-logins-per-address",
       number<int>("64", "logged-in connections (players and spectators) one address may have, 0 = no limit", 0,
                   1'000'000, [](ServerSettings& s) -> int& { return s.maxLoginsPerAddress; })},
      {"--descriptor-reserve",
       number<int>("64", "descriptors kept for players' logins and the lobby API: spectators are refused once only "
                         "these are left",
                   0, 100'000, [](ServerSettings& s) -> int& { return s.descriptorReserve; })},
      {"--password-cost", {"standard|low", "standard",
                           "argon2id cost of new and checked passwords: standard (19 MiB, 2 passes) "
                           "or low (libsodium's minimum, for load runs on a test machine only)",
                           [](ServerSettings& s, const std::string& v) {
                             // Only the exact word "low" picks cheap hashing, and only "low" or
                             // "standard" are accepted.
                             s.cheapPasswordHashing = v == "low";
                             return v == "low" || v == "standard";
                           }}},
      {"--seed", {"N", "", "seed of the deals, for reproducible runs (default: random)",
                  [](ServerSettings& s, const std::string& v) {
                    // The whole uint64 range is accepted, and seed is written only when parsing
                    // succeeds.
                    auto n = parseNumber<std::uint64_t>(v, 0, UINT64_MAX);
                    if (n) s.seed = *n;
                    return n.has_value();
                  }}},
      {"--drain-seconds", number<int>("120", "on SIGTERM, running rounds may play on this long before the server "
                                             "closes; new seats are refused meanwhile",
                                      0, 3600, [](ServerSettings& s) -> int& { return s.drainSeconds; })},
      {"--log-file", {"FILE", "", "write the log to FILE, reopened on SIGHUP (default: standard error, for the journal)",
                      [](ServerSettings& s, const std::string& v) { s.logFile = v; return isFileName(v); }}},
      {"--check-config", toggle("read the configuration, open the database, bind nothing, and exit 0 or say what "
                                "is wrong",
                                [](ServerSettings& s) -> bool& { return s.checkConfigOnly; })},
  };
  return table;
}

// Also strips a trailing CR, so files with CRLF line ends read like LF ones. A line of only blanks
// becomes empty.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Takes a key that already has its "--". A configuration line cannot name "config" to chain
// another file: it is reported as an unknown option.
std::optional<OptionError> applyOption(ServerSettings& settings, const std::string& key, const std::string& value) {
  const auto& table = optionTable();
  auto it = table.find(key);
  if (it == table.end() || key == "--config") return OptionError{"unknown option " + key};
  if (!it->second.apply(settings, value)) return OptionError{"bad value for " + key + ": " + value};
  return std::nullopt;
}

// `--config FILE` anywhere on the command line; the last one counts.
std::optional<std::string> configFileOf(const std::vector<std::string>& args) {
  std::optional<std::string> file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--config" && i + 1 < args.size()) file = args[++i];
    else if (args[i].rfind("--config=", 0) == 0) file = args[i].substr(9);
  }
  return file;
}

// Reads the whole file in binary mode. Line splitting and CR removal happen in applyConfigText.
std::optional<OptionError> applyConfigFile(const std::string& path, ServerSettings& settings) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return OptionError{path + ": cannot be read"};
  std::ostringstream text;
  text << in.rdbuf();
  return applyConfigText(text.str(), path, settings);
}

}  // namespace

// The cast to unsigned char keeps bytes above 127 from reaching isalnum as negative values.
bool isValidServerName(const std::string& v) {
  if (v.empty() || v.size() > 32) return false;
  for (char c : v)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
  return true;
}

// Stops at the first bad line and applies nothing after it. Lines applied before it have already
// written into settings.
std::optional<OptionError> applyConfigText(const std::string& text, const std::string& fileName,
                                           ServerSettings& settings) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    const std::string where = fileName + ":" + std::to_string(number) + ": ";
    // Everything from the first '#' is dropped, so a value cannot contain '#': "caption = A#1"
    // sets the caption to "A".
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) return OptionError{where + "expected name = value"};
    const std::string name = trim(line.substr(0, eq));
    const std::string value = trim(line.substr(eq + 1));
    // Names must be bare, so "--listen = x" is an error rather than becoming "----listen".
    if (name.empty() || name.rfind("--", 0) == 0) return OptionError{where + "expected name = value"};
    if (auto error = applyOption(settings, "--" + name, value)) return OptionError{where + error->message};
  }
  return std::nullopt;
}

// Settings start from ServerSettings' own construction, not from the table's default texts.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ServerSettings settings;
  const auto& table = optionTable();
  // --help or -h anywhere wins before anything is checked, even if other arguments are bad.
  for (const auto& arg : args)
    if (arg == "--help" || arg == "-h") return ShowHelp{};
  // The file is applied before the arguments are walked, so any option repeated on the command
  // line overwrites the file's value.
  if (auto file = configFileOf(args)) {
    if (file->empty()) return OptionError{"--config needs a file"};
    if (auto error = applyConfigFile(*file, settings)) return *error;
    settings.configFile = *file;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    std::string key = name, value;
    bool inlineValue = false;
    // Splits at the first '=', so "--caption=a=b" gives key "--caption" and value "a=b".
    if (auto eq = name.find('='); eq != std::string::npos) {
      key = name.substr(0, eq);
      value = name.substr(eq + 1);
      inlineValue = true;
    }
    // The file was already applied above, so here its argument is only skipped over.
    if (key == "--config") {
      if (!inlineValue) {
        if (i + 1 >= args.size()) return OptionError{"--config needs a file"};
        ++i;
      }
      continue;
    }
    auto it = table.find(key);
    if (it == table.end()) return OptionError{"unknown option " + key};
    // A bare switch never consumes the next argument, while "--audit=false" still reaches the
    // parser with "false".
    if (it->second.isSwitch() && !inlineValue) {
      value = "true";
    } else if (!inlineValue) {
      // The next argument is taken as the value whatever it looks like, so "--caption --audit"
      // sets the caption to "--audit".
      if (i + 1 >= args.size()) return OptionError{key + " needs a value"};
      value = args[++i];
    }
    if (!it->second.apply(settings, value)) return OptionError{"bad value for " + key + ": " + value};
  }
  return settings;
}

// Names and value labels are padded to 30 columns, and longer ones are left as they are. Only
// options that take a value and have a non-empty default get "(default …)".
std::string helpText() {
  std::string text =
      "usage: velmora-server [options]\n"
      "The Velmora game server: seats players, deals, runs the calling, judges plays,\n"
      "settles, keeps accounts and fills empty seats with bots.\n\n";
  for (const auto& [name, option] : optionTable()) {
    std::string left = "  " + name + (option.isSwitch() ? "" : " " + option.valueName);
    if (left.size() < 30) left.resize(30, ' ');
    text += left + " " + option.help;
    if (!option.defaultValue.empty() && !option.isSwitch()) text += " (default " + option.defaultValue + ")";
    text += "\n";
  }
  // --config and --help are not in the table, so their lines are added by hand.
  text += "  --config FILE                read options from FILE first (name = value lines; the command line wins)\n";
  text += "  --help                       this text\n";
  return text;
}

// Each option becomes its help as a comment followed by a "name = value" line without the "--".
std::string configTemplate(const std::map<std::string, std::string>& chosen) {
  std::string text;
  for (const auto& [name, option] : optionTable()) {
    if (name == "--check-config") continue;  // a command, not a setting
    text += "\n# " + option.help + "\n";
    const auto set = chosen.find(name.substr(2));
    if (set == chosen.end()) {
      // An option not in chosen is left commented out with its default, e.g. "#turn-seconds = 20".
      // Toggles show "= false", and options with an empty default end in "= ".
      text += "#" + name.substr(2) + " = " + option.defaultValue + "\n";
    } else {
      // A chosen option is written active, and its default, when there is one, is kept as a
      // comment just above it.
      if (!option.defaultValue.empty()) text += "# (default " + option.defaultValue + ")\n";
      text += name.substr(2) + " = " + set->second + "\n";
    }
  }
  return text;
}

}  // namespace velmora::server
