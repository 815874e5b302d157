/*
 * Gives the display name of a rank by indexing a fixed table with the RankValue itself.
 */
#include "cards/card.h"

#include <array>

namespace velmora::cards {

std::string_view RankName(int rank) {
  static constexpr std::array<std::string_view, 18> kNames = {
      "", "", "", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2", "小王", "大王"};
  // Out-of-range ranks yield an empty view instead of an index past the table.
  if (rank < kRankThree || rank > kBigJoker) return {};
  return kNames[static_cast<std::size_t>(rank)];
}

}  // namespace velmora::cards
