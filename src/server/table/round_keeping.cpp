// Keeping the round's record: started with each deal, handed to the host at
// the settlement (in the settlement's transaction) or when the round is
// abandoned.
#include <ctime>

#include "server/table/table.h"

namespace velmora::server {

void Table::beginRecord() {
  if (settings_.noRoundRecords) return;
  std::array<RecordedSeat, 3> seats;
  for (int seat = 0; seat < 3; ++seat)
    seats[seat] = {seats_[seat].account.name, seats_[seat].account.nickname, seats_[seat].bot,
                   seats_[seat].account.title};
  recorder_.begin(id_, callingKindOf(id_, settings_), seats, deal_, static_cast<std::int64_t>(std::time(nullptr)));
}

void Table::keepAbandonedRound(std::string_view why) {
  if (!recorder_.active()) return;
  host_.recordAbandonedRound(recorder_.abandoned(static_cast<std::int64_t>(std::time(nullptr)), why));
}

}  // namespace velmora::server
