// Keeping the round's record: started with each deal, handed to the host at
// the settlement (in the settlement's transaction) or when the round is
// abandoned.
#include <ctime>

#include "server/table/table.h"

namespace velmora::server {

void Table::beginRecord() {
  std::array<RecordedSeat, 3> seats;
  for (int seat = 0; seat < 3; ++seat)
    seats[seat] = {seats_[seat].account.name, seats_[seat].account.nickname, seats_[seat].bot};
  recorder_.begin(id_, callingKindOf(id_, settings_), seats, deal_, static_cast<std::int64_t>(std::time(nullptr)));
}

RoundRow Table::roundRow(const RecordJson& record, bool abandoned) const {
  RoundRow row;
  row.settledAt = record.value("settled_at", std::int64_t{0});
  row.protocol = record.value("protocol", std::string());
  row.abandoned = abandoned;
  const int landlord = record.value("landlord", -1);
  for (int seat = 0; seat < 3; ++seat) {
    RoundSeatRow& s = row.seats[seat];
    const auto& recorded = record["seats"][seat];
    s.account = recorded["account"].get<std::string>();
    s.nickname = recorded["nickname"].get<std::string>();
    s.bot = recorded["bot"].get<bool>();
    if (landlord >= 0) s.role = seat == landlord ? "landlord" : "farmer";
    if (!abandoned) {
      const auto& line = record["settlement"][seat];
      s.coinsDelta = line["coins_delta"].get<std::int64_t>();
      s.won = line["round_total"].get<std::int64_t>() > 0;
    }
  }
  row.record = record.dump();
  return row;
}

void Table::keepAbandonedRound(std::string_view why) {
  if (!recorder_.active()) return;
  const RecordJson record = recorder_.abandoned(static_cast<std::int64_t>(std::time(nullptr)), why);
  host_.recordAbandonedRound(roundRow(record, true));
}

}  // namespace velmora::server
