// ClassifyPlay: every reading of a set of cards as a legal combination.
#pragma once

#include <span>

#include "cards/card.h"
#include "cards/combo.h"

namespace velmora::cards {

// Counts natural cards by rank and wild cards at index 0.
RankCounts RankCountsOf(std::span<const CardValue> cards);

// Finds every reading of `cards` (1..20 cards, natural cards first by
// convention) and returns the TypeMask of the types found; 0 = not a legal
// play. wanted None looks for every type; any other wanted type restricts the
// search to that type, except that bombs and the rocket are always
// recognised. wild.wildRank (3..2) is where wild cards read as themselves;
// outside that range no such reading is made. Refills `table` (count reset,
// rows overwritten in the order found). A card list of 0 or more than 20
// cards, with more than four wild cards, or with a card of no rank 3..17 (or
// a wild joker) is no legal play: mask 0, no readings. Does not allocate.
TypeMask ClassifyPlay(ComboType wanted, std::span<const CardValue> cards, const WildFacts& wild,
                      ReadingTable& table);

// Appends the readings of one chain type: g cards per chain rank, a
// attachment cards per pass, chain length L, chain ranks at most maxRank.
// `counts` is changed during the call and restored before it returns.
// Returns true when at least one reading was recorded and the table did not
// fill up.
bool FindChainReadings(ComboType type, int g, int a, int L, int maxRank, RankCounts& counts,
                       ReadingTable& table);

// The server's judge: `played` are the cards of a play packet in position
// order, wild cards carrying their stood-for rank (WithStoodFor). Returns the
// index in `table` of a reading of type `claimed` whose positions are exactly
// the played cards' effective ranks, or -1 when the claim is not a legal
// reading of these cards. Leaves the cards' readings in `table`.
int MatchPlay(ComboType claimed, std::span<const CardValue> played, const WildFacts& wild, ReadingTable& table);

}  // namespace velmora::cards
