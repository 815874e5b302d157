/*
 * Builds the text of score-sheet lines: one line per bomb according to its type and rank, the rows
 * of doubling calls for a column, and the Chinese names of levels 1..40.
 */
#include "client/results/score_lines.h"

#include <array>

namespace velmora::client {
namespace {

// Pads every label to three characters so the sheet's columns line up. Ranks 11..15 become J, Q,
// K, A and 2.
std::string rankPrefix(int rank) {
  switch (rank) {
    case 10: return " 10";
    case 11: return "  J";
    case 12: return "  Q";
    case 13: return "  K";
    case 14: return "  A";
    case 15: return "  2";
    default: return "  " + std::to_string(rank);
  }
}

constexpr std::array<const char*, 10> kDigits{"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

}  // namespace

std::string BombLine(int type, int rank, bool roundHasWildCards) {
  if (type == 12) return roundHasWildCards ? "   火箭：  ×4" : "   火箭：  ×2";
  // Types other than 10, 11 and 12, or ranks outside 3..15, add no line.
  if ((type != 10 && type != 11) || rank < 3 || rank > 15) return {};
  if (type == 10) return rankPrefix(rank) + "软炸：  ×2";
  return rankPrefix(rank) + (roundHasWildCards ? "硬炸：  ×4" : "炸弹：  ×2");
}

std::vector<std::string> CallRows(bool isLandlord, int code, int landlordCode) {
  // A column with no call keeps four blank rows, matching the height of the other blocks.
  if (code == 0) return {" ", " ", " ", " "};
  if (isLandlord) {
    if (code == 1) return {" ", "   拉：  ×2", " ", " "};
    if (code == 2) return {" ", "   拉：  ×2", " ", "   垒：  ×2"};
    return {};
  }
  if (code != 1 && code != 2) return {};
  // Example: a non-landlord with code 2 against landlordCode 2 gets 倒, 拉, 斡, 垒. With landlordCode
  // 0 it gets only 倒, 斡 and a blank.
  std::vector<std::string> rows{"   倒：  ×2"};
  if (landlordCode > 0) rows.emplace_back("   拉：  ×2");
  if (code == 1) {
    rows.insert(rows.end(), {" ", " "});
  } else {
    rows.emplace_back("   斡：  ×2");
    rows.emplace_back(landlordCode > 1 ? "   垒：  ×2" : " ");
  }
  return rows;
}

std::string LevelName(int level) {
  if (level < 1 || level > 40) return {};
  // Example: 23 gives tens 2 and ones 3, so 第二十三级. For 10, kDigits[0] is empty, giving 第十级.
  const int tens = level / 10, ones = level % 10;
  std::string name = "第";
  if (tens == 1) name += "十";
  if (tens > 1) name += std::string(kDigits[tens]) + "十";
  name += kDigits[ones];
  return name + "级";
}

}  // namespace velmora::client
