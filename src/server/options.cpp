#include "server/options.h"

#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace velmora::server {
namespace {

template <typename T>
std::optional<T> parseNumber(const std::string& text, T low, T high) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

bool parseEndpoint(const std::string& text, std::string& host, std::uint16_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  auto number = parseNumber<std::uint16_t>(text.substr(colon + 1), 0, 65535);
  if (!number) return false;
  host = text.substr(0, colon);
  port = *number;
  return true;
}

struct Option {
  std::string valueName;
  std::string help;
  std::function<bool(ServerSettings&, const std::string&)> apply;
};

template <typename T, typename Field>
Option number(std::string help, T low, T high, Field field) {
  return {"N", std::move(help), [=](ServerSettings& s, const std::string& v) {
            auto n = parseNumber<T>(v, low, high);
            if (!n) return false;
            field(s) = *n;
            return true;
          }};
}

const std::map<std::string, Option>& optionTable() {
  static const std::map<std::string, Option> table = {
      {"--listen", {"HOST:PORT", "game connections (default 127.0.0.1:8000; port 0 = any free port)",
                    [](ServerSettings& s, const std::string& v) { return parseEndpoint(v, s.listenHost, s.listenPort); }}},
      {"--lobby-api", {"HOST:PORT", "HTTP lobby API (default 127.0.0.1:8001; port 0 = any free port)",
                       [](ServerSettings& s, const std::string& v) { return parseEndpoint(v, s.lobbyHost, s.lobbyPort); }}},
      {"--public-host", {"HOST", "game address the lobby API hands out (default: the --listen host, or 127.0.0.1 "
                                 "when that is 0.0.0.0 or ::)",
                         [](ServerSettings& s, const std::string& v) {
                           s.publicHost = v;
                           return !v.empty() && v.size() <= 253 &&
                                  v.find_first_of(" $\"\\/") == std::string::npos;
                         }}},
      {"--data", {"DIR", "folder of accounts.sqlite3 (default: current folder)",
                  [](ServerSettings& s, const std::string& v) { s.dataDir = v; return !v.empty(); }}},
      {"--caption", {"TEXT", "table caption handed out by the lobby API",
                     [](ServerSettings& s, const std::string& v) { s.caption = v; return true; }}},
      {"--advert1", {"URL", "first advertisement address of the login result (at most 100 bytes)",
                     [](ServerSettings& s, const std::string& v) { s.advert1 = v; return v.size() <= 100; }}},
      {"--advert2", {"URL", "second advertisement address of the login result (at most 50 bytes)",
                     [](ServerSettings& s, const std::string& v) { s.advert2 = v; return v.size() <= 50; }}},
      {"--calling", {"call|bid|grab|mixed", "calling protocol of the tables: call the landlord (default), "
                                            "score bidding, blind grab with doubling calls, or every "
                                            "protocol in turn by table (table i runs protocol i mod 3)",
                     [](ServerSettings& s, const std::string& v) {
                       s.table.mixedCalling = v == "mixed";
                       s.table.calling = v == "bid"    ? CallingKind::ScoreBidding
                                         : v == "grab" ? CallingKind::BlindGrab
                                                       : CallingKind::CallLandlord;
                       return v == "call" || v == "bid" || v == "grab" || v == "mixed";
                     }}},
      {"--unit", {"coins|gold", "unit of the amounts on the score sheet (default coins)",
                  [](ServerSettings& s, const std::string& v) {
                    s.table.unit = v == "coins" ? 1 : 2;
                    return v == "coins" || v == "gold";
                  }}},
      {"--wild-cards", number<int>("WildCardCount 0..4 (default 4)", 0, 4,
                                   [](ServerSettings& s) -> int& { return s.table.wildCardCount; })},
      {"--base-score", number<std::int64_t>("base score of a round, 1..32767 (default 10)", 1, kMaxBaseScore,
                                            [](ServerSettings& s) -> std::int64_t& { return s.table.baseScore; })},
      {"--turn-seconds", number<int>("play clock, DefaultClockSeconds (default 20)", 5, 120,
                                     [](ServerSettings& s) -> int& { return s.table.turnClockSeconds; })},
      {"--call-seconds", number<int>("calling clock (default 10)", 5, 120,
                                     [](ServerSettings& s) -> int& { return s.table.callClockSeconds; })},
      {"--grace-seconds", number<int>("extra seconds our clocks wait beyond the client's (default 3)", 0, 60,
                                      [](ServerSettings& s) -> int& { return s.table.graceSeconds; })},
      {"--missed-turn-limit", number<int>("MissedTurnLimit sent at login, 0 = none (default 3)", 0, 255,
                                          [](ServerSettings& s) -> int& { return s.table.missedTurnLimit; })},
      {"--min-coins", number<std::int64_t>("coins a player needs to stay at a table (default 1)", 0, 1'000'000'000,
                                           [](ServerSettings& s) -> std::int64_t& { return s.table.minimumCoins; })},
      {"--start-coins", number<std::int64_t>("coins granted to a new account (default 10000)", 0, 1'000'000'000,
                                             [](ServerSettings& s) -> std::int64_t& { return s.startCoins; })},
      {"--bot-fill-ms", number<int>("an empty seat waits this long before a bot takes it (default 1000)", 0, 3'600'000,
                                    [](ServerSettings& s) -> int& { return s.table.botFillMs; })},
      {"--bot-think-ms", number<int>("a bot's delay before it acts (default 800)", 0, 60'000,
                                     [](ServerSettings& s) -> int& { return s.table.botThinkMs; })},
      {"--bot-tables", number<int>("open N tables where three bots play among themselves from the start, "
                                   "for load runs (default 0)", 0, 10'000,
                                   [](ServerSettings& s) -> int& { return s.botTables; })},
      {"--redeal-ms", number<int>("pause before dealing again when everybody gave up (default 1500)", 0, 60'000,
                                  [](ServerSettings& s) -> int& { return s.table.redealMs; })},
      {"--idle-seconds", number<int>("a silent connection is closed after this (default 60)", 1, 3600,
                                     [](ServerSettings& s) -> int& { return s.idleSeconds; })},
      {"--reconnect-hold-seconds",
       number<int>("the seat of a player whose connection dropped during a round is held this long for its "
                   "reconnect login (default 90)",
                   1, 3600, [](ServerSettings& s) -> int& { return s.reconnectHoldSeconds; })},
      {"--connect-again-seconds",
       number<int>("after a table closed, the player's last code is good once more this long (default 60; 0 = never)",
                   0, 3600, [](ServerSettings& s) -> int& { return s.connectAgainSeconds; })},
      {"--password-cost", {"standard|low", "argon2id cost of new and checked passwords: standard (19 MiB, 2 passes) "
                                           "or low (libsodium's minimum, for load runs on a test machine only)",
                           [](ServerSettings& s, const std::string& v) {
                             s.cheapPasswordHashing = v == "low";
                             return v == "low" || v == "standard";
                           }}},
      {"--seed", {"N", "seed of the deals, for reproducible runs (default: random)",
                  [](ServerSettings& s, const std::string& v) {
                    auto n = parseNumber<std::uint64_t>(v, 0, UINT64_MAX);
                    if (n) s.seed = *n;
                    return n.has_value();
                  }}},
  };
  return table;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ServerSettings settings;
  const auto& table = optionTable();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--help" || name == "-h") return ShowHelp{};
    std::string key = name, value;
    bool inlineValue = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      key = name.substr(0, eq);
      value = name.substr(eq + 1);
      inlineValue = true;
    }
    auto it = table.find(key);
    if (it == table.end()) return OptionError{"unknown option " + key};
    if (!inlineValue) {
      if (i + 1 >= args.size()) return OptionError{key + " needs a value"};
      value = args[++i];
    }
    if (!it->second.apply(settings, value)) return OptionError{"bad value for " + key + ": " + value};
  }
  return settings;
}

std::string helpText() {
  std::string text =
      "usage: velmora-server [options]\n"
      "The Velmora game server: seats players, deals, runs the calling, judges plays,\n"
      "settles, keeps accounts in DIR/accounts.sqlite3 and fills empty seats with bots.\n\n";
  for (const auto& [name, option] : optionTable()) {
    std::string left = "  " + name + " " + option.valueName;
    if (left.size() < 30) left.resize(30, ' ');
    text += left + " " + option.help + "\n";
  }
  text += "  --help                       this text\n";
  return text;
}

}  // namespace velmora::server
