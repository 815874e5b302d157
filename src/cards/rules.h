// The rules engine: card model, combination classification, CanBeat and
// hint search. Pure computation on caller-owned records; no I/O, no global
// state, no allocation on any call below.
//
// Classify a play and check it against the table:
//
//   using namespace velmora::cards;
//   WildFacts wild = WildFactsFromDeal(wildRankValue, wildCardCount);
//   ReadingTable table;
//   TypeMask mask = ClassifyPlay(last.type, cards, wild, table);  // natural cards first
//   if (mask == 0) { /* illegal play */ }
//   else if (table.count == 1) { bool ok = MayPlayOver(table.rows[0], last); }
//   else { /* let the player pick one of table.rows[0 .. table.count-1] */ }
//
// Judge a play packet on the server (wild cards carry their stood-for rank):
//
//   int row = MatchPlay(claimedType, playedCards, wild, table);
//   bool legal = row >= 0 && MayPlayOver(table.rows[row], last);
//   if (legal) last = LastPlayOf(table.rows[row]);
//
// Ask for hints (bots, the hint button):
//
//   HintTable hints;
//   BuildHints(last, hand, wild.wildRank, hints);
//   int slots[20];
//   int k = PickHintCards(hints.rows[i], hand, slots);  // hand slots to raise
#pragma once

#include "cards/card.h"
#include "cards/classify.h"
#include "cards/combo.h"
#include "cards/compare.h"
#include "cards/hints.h"
#include "cards/moves.h"
