/*
 * Implements the recording host and the table rig. The host keeps accounts, seated bot names,
 * settlements and round records in plain containers that tests read directly, and it applies
 * settlements to its own accounts. The rig builds a Table over that host and a manual scheduler.
 * The free functions build packets by writing the command, the subcommand and the byte offsets
 * that the table reads.
 */
#include "table_fixture.h"

namespace velmora::testing {

Account RecordingHost::takeBot() {
  // Tries bot-1, bot-2 and so on, and returns the first name not in botsSeated. insert().second is
  // false for a name already seated, so the loop moves on. For example, with bot-1 seated and
  // bot-2 free it returns bot-2. releaseBot erases the name, which lets it be handed out again.
  for (int n = 1;; ++n) {
    std::string name = "bot-" + std::to_string(n);
    if (botsSeated.insert(name).second) {
      // The account is created only the first time a name is used, so a reused bot keeps the coins
      // and tallies from earlier settlements.
      if (!accounts.contains(name)) {
        Account a;
        a.name = name;
        a.nickname = name;
        a.coins = 10000;
        a.bot = true;
        accounts[name] = a;
      }
      return accounts[name];
    }
  }
}

Account RecordingHost::human(const std::string& name, std::int64_t coins) {
  Account a;
  a.name = name;
  a.nickname = name;
  a.coins = coins;
  // Replaces any existing account of that name, which resets its coins, wins and losses.
  accounts[name] = a;
  return a;
}

void RecordingHost::recordSettlement(server::SettlementRequest request, SettlementDone done) {
  // With failSettlement set, done gets nullopt and nothing is recorded: no settlement, no coin
  // change and no round row.
  if (failSettlement) return done(std::nullopt);
  settlements.push_back(request.changes);
  std::vector<Account> after;
  for (const auto& c : request.changes) {
    // operator[] creates a default account for a name that has not been seen before.
    Account& a = accounts[c.name];
    // Coins are clamped at zero, so 300 with a delta of -500 leaves 0, not -200.
    a.coins = std::max<std::int64_t>(0, a.coins + c.coinsDelta);
    a.wins += c.won;
    a.losses += c.lost;
    after.push_back(a);
  }
  if (request.round) rounds.push_back(std::move(*request.round));
  // done receives the updated accounts in the order of request.changes.
  done(after);
}

std::vector<Packet> RecordingHost::received(server::SessionId session, std::uint8_t command) const {
  std::vector<Packet> out;
  auto it = inbox.find(session);
  // A session that was never delivered to gets an empty vector.
  if (it == inbox.end()) return out;
  for (const auto& p : it->second)
    if (p.command() == command) out.push_back(p);
  return out;
}

server::TableSettings TableRig::defaults() {
  server::TableSettings s;
  // Bots fill after 1000 ms of virtual time. Zero think and re-deal delays make those timers due
  // at once, so settle() runs them.
  s.botFillMs = 1000;
  s.botThinkMs = 0;
  s.redealMs = 0;
  return s;
}

TableRig::TableRig(server::TableSettings s, std::uint64_t seed) : settings(s) {
  // table is declared after scheduler and host, so it is destroyed before them.
  table = std::make_unique<server::Table>(0, settings, scheduler, host, seed);
}

void TableRig::seatThreeHumans() {
  table->seatHuman(host.human("ann"), 1);
  table->seatHuman(host.human("ben"), 2);
  table->seatHuman(host.human("cat"), 3);
}

void TableRig::allReady() {
  // onPacket takes seat numbers 0 to 2, not the session ids 1 to 3.
  for (int seat = 0; seat < 3; ++seat) table->onPacket(seat, startRequest());
}

Packet startRequest() {
  Packet p = Packet::withCommand(16);
  p.setSubCommand(1);
  return p;
}

Packet callAnswer(bool take) {
  Packet p = Packet::withCommand(3);
  p.setSubCommand(take ? 16 : 1);
  return p;
}

Packet passPacket() {
  Packet p = Packet::withCommand(7);
  p.setSubCommand(1);
  return p;
}

Packet playPacket(cards::ComboType type, std::span<const cards::CardValue> played) {
  Packet p = Packet::withCommand(7);
  p.setSubCommand(2);
  // Byte 17 holds the card count, byte 18 holds the type code, and bytes 20 onward hold one card
  // id per card in position order.
  p[17] = static_cast<std::uint8_t>(played.size());
  p[18] = static_cast<std::uint8_t>(cards::Code(type));
  int wild = 0;
  for (std::size_t j = 0; j < played.size(); ++j) {
    const auto card = played[j];
    p[20 + j] = cards::CardIdOf(card);
    // Each wild card also gets a four-byte record at 40 + 4k, where k counts the wild cards seen
    // so far. For example, three cards with only the second one wild give p[21] as its id, a
    // record at 40..43, and p[16] = 1.
    if (cards::IsWild(card)) {
      p[40 + 4 * wild] = static_cast<std::uint8_t>(card & 0xFF);
      p[41 + 4 * wild] = cards::RankOf(card);
      p[42 + 4 * wild] = 1;
      p[43 + 4 * wild] = cards::CardIdOf(card);
      ++wild;
    }
  }
  p[16] = static_cast<std::uint8_t>(wild);
  return p;
}

}  // namespace velmora::testing
