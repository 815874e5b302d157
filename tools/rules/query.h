// Answers one velmora-rules query line with one JSON answer line.
//
//   {"op":"classify","wild_rank":W,"wild_count":C,"wanted":T,"cards":[v,...]}
//     -> {"mask":M,"readings":[{"type":t,"wild":[...],"ranks":[...]},...]}
//   {"op":"beats","mine":{"type":t,"ranks":[...]},"last":{"type":t,"ranks":[...]}}
//     -> {"beats":true|false}
//   {"op":"hints","wild_rank":W,"hand":[v,...],"last":{"type":t,"ranks":[...]}}
//     -> {"hints":[{"type":t,"wild":[...],"ranks":[...]},...]}
//   {"op":"moves","wild_rank":W,"wild_count":C,"hand":[v,...],"last":{"type":t,"ranks":[...]}}
//     -> {"moves":[{"type":t,"wild":[...],"ranks":[...],"cards":[v,...]},...]}
//     every legal play of the hand over `last` (type 0: a free lead); "wild"
//     has one entry per wild card played, "cards" the hand's cards it uses in
//     position order.
//
// Anything it cannot take gives {"error":"<what is wrong>"}. Every query
// starts from a fresh engine state.
#pragma once

#include <string>
#include <string_view>

namespace velmora::rules_tool {

std::string AnswerQuery(std::string_view line);

}  // namespace velmora::rules_tool
