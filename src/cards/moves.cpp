#include "cards/moves.h"

#include <algorithm>
#include <array>
#include <bit>

namespace velmora::cards {
namespace {

constexpr int GroupOf(ComboType type) {
  switch (type) {
    case ComboType::Single:
    case ComboType::Straight:
      return 1;
    case ComboType::Pair:
    case ComboType::PairStraight:
      return 2;
    case ComboType::Triple:
    case ComboType::TripleWithSingle:
    case ComboType::TripleWithPair:
      return 3;
    case ComboType::FourWithTwo:
    case ComboType::SoftBomb:
    case ComboType::HardBomb:
      return 4;
    default:
      return 0;
  }
}

constexpr Move MakeMove(ComboType type, int start, int length, int cards, int wilds, std::uint64_t naturals,
                        MoveForm form = MoveForm::Chain) {
  Move m;
  m.type = type;
  m.start = static_cast<RankValue>(start);
  m.length = static_cast<std::uint8_t>(length);
  m.cardCount = static_cast<std::uint8_t>(cards);
  m.wildCount = static_cast<std::uint8_t>(wilds);
  m.form = form;
  m.naturals = naturals;
  return m;
}

// CanBeat's deciding rank of a play on the table: the highest rank held
// `size` times, else the highest rank.
int KeyRankOfRanks(const LastPlay& last, int count) {
  int size = 1;
  if (last.type == ComboType::TripleWithSingle || last.type == ComboType::TripleWithPair) size = 3;
  if (last.type == ComboType::FourWithTwo || last.type == ComboType::FourWithTwoPairs) size = 4;
  int highest = 0;
  int key = 0;
  for (int i = 0; i < count; ++i) {
    const int r = last.ranks[static_cast<std::size_t>(i)];
    highest = std::max(highest, r);
    if (size == 1 || r <= key) continue;
    int held = 0;
    for (int j = 0; j < count; ++j) held += last.ranks[static_cast<std::size_t>(j)] == r ? 1 : 0;
    if (held >= size) key = r;
  }
  return size == 1 || key == 0 ? highest : key;
}

constexpr std::uint32_t RanksBetween(int low, int high) {
  return low > high ? 0u : ((2u << high) - 1u) & ~((1u << low) - 1u);
}

// Calls each(rank) for every set bit, lowest first.
template <typename Each>
void ForEachRank(std::uint32_t ranks, Each&& each) {
  while (ranks != 0) {
    each(std::countr_zero(ranks));
    ranks &= ranks - 1;
  }
}

// g natural cards at each of L ranks from s: the naturals field of a chain.
constexpr std::uint64_t ChainBits(int s, int L, int g) {
  const std::uint64_t ones = ((std::uint64_t{1} << (4 * L)) - 1) / 15;  // L nibbles of 1
  return ones * static_cast<std::uint64_t>(g) << (4 * (s - kRankThree));
}

// Starts s (bits) of chains of length L within ranks..top whose every rank
// is in `ranks`.
constexpr std::uint32_t ChainStarts(std::uint32_t ranks, int L, int top) {
  std::uint32_t starts = ranks & RanksBetween(kRankThree, top - L + 1);
  for (int i = 1; i < L && starts != 0; ++i) starts &= ranks >> i;
  return starts;
}

class Generator {
 public:
  Generator(const RankCounts& counts, int wilds, RankValue self, const WildFacts& wild, std::span<Move> out)
      : h_(counts), hw_(wilds), self_(self), out_(out) {
    wildRank_ = wild.wildRank >= kRankThree && wild.wildRank <= kRankTwo ? wild.wildRank : 0;
    roundWilds_ = wild.wildCardCount;
    std::uint32_t one = 0, two = 0, three = 0, four = 0;
    for (int r = kRankThree; r <= kBigJoker; ++r) {
      const int c = Have(r);
      one |= static_cast<std::uint32_t>(c >= 1) << r;
      two |= static_cast<std::uint32_t>(c >= 2) << r;
      three |= static_cast<std::uint32_t>(c >= 3) << r;
      four |= static_cast<std::uint32_t>(c >= 4) << r;
    }
    atLeast_ = {RanksBetween(kRankThree, kBigJoker), one, two, three, four};
  }

  int found() const { return found_; }

  // Stops the search once this many moves are found.
  void StopAt(int count) { stopAt_ = count; }

  void Lead() {
    Singles();
    Pairs();
    Triples();
    Bombs();
    Rocket();
    // Most hands hold no two triples in a row: then neither triple chains
    // nor their attachments need a look.
    const bool tripleChains = hw_ > 0 || ChainStarts(Held(3), 2, kRankAce) != 0;
    if (tripleChains) LeadChains(ComboType::Triple, 3, 2, 6);
    TriplesWithSingles(1);
    for (int length = 2; length <= 5 && tripleChains; ++length) TriplesWithSingles(length);
    TriplesWithPair();
    FoursWithTwo();
    LeadChains(ComboType::PairStraight, 2, 3, 10);
    LeadChains(ComboType::Straight, 1, 5, 12);
  }

  void Answer(const LastPlay& last) {
    lastType_ = last.type;
    lastCount_ = std::clamp(last.count, 0, kMaxPlayCards);
    lastKey_ = KeyRankOfRanks(last, lastCount_);
    answering_ = true;
    // CanBeat never lets anything beat an empty play or an unknown code.
    if (lastCount_ < 1 || Code(lastType_) > kComboTypeCount) return;
    const int n = lastCount_;
    switch (last.type) {
      case ComboType::Single: Singles(); break;
      case ComboType::Pair: Pairs(); break;
      case ComboType::Straight:
        if (n >= 5 && n <= 12) Chains(ComboType::Straight, 1, n, kRankAce);
        break;
      case ComboType::PairStraight:
        if (n % 2 == 0 && n >= 6) Chains(ComboType::PairStraight, 2, n / 2, kRankAce);
        break;
      case ComboType::Triple:
        if (n == 3) Triples();
        else if (n % 3 == 0) Chains(ComboType::Triple, 3, n / 3, kRankAce);
        break;
      case ComboType::TripleWithSingle:
        if (n % 4 == 0) TriplesWithSingles(n / 4);
        break;
      case ComboType::TripleWithPair:
        if (n == 5) TriplesWithPair();
        break;
      case ComboType::FourWithTwo:
        if (n == 6) FoursWithTwo();
        break;
      default:
        break;
    }
    if (Code(last.type) <= Code(ComboType::HardBomb) && !Done()) {
      Bombs();
      Rocket();
    }
  }

 private:
  int Have(int rank) const { return h_[static_cast<std::size_t>(rank)]; }

  // CanBeat of the move against the play being answered.
  bool Beats(const Move& m) const {
    if (m.type != lastType_) {
      return (IsBomb(lastType_) || IsBomb(m.type)) && Code(m.type) > Code(lastType_);
    }
    if (m.cardCount != lastCount_ || Code(m.type) > Code(ComboType::HardBomb)) return false;
    return KeyRankOf(m) > lastKey_;
  }

  void Emit(const Move& m) {
    if (answering_ && !Beats(m)) return;
    if (found_ < static_cast<int>(out_.size())) out_[static_cast<std::size_t>(found_)] = m;
    ++found_;
  }

  bool Done() const { return found_ >= stopAt_; }

  void Singles() {
    ForEachRank(Held(1), [&](int r) { Emit(MakeMove(ComboType::Single, r, 1, 1, 0, NaturalBits(r, 1))); });
    if (hw_ > 0) Emit(MakeMove(ComboType::Single, self_, 1, 1, 1, 0));
  }

  void Pairs() {
    const std::uint32_t withWild = hw_ >= 1 ? Held(1) : Held(2);
    ForEachRank(withWild & RanksBetween(kRankThree, kRankTwo), [&](int r) {
      if (Have(r) >= 2) Emit(MakeMove(ComboType::Pair, r, 1, 2, 0, NaturalBits(r, 2)));
      if (hw_ >= 1) {
        // The engine records no wild rank when both cards print the same rank.
        const MoveForm form = r == self_ ? MoveForm::OwnRankPair : MoveForm::Chain;
        Emit(MakeMove(ComboType::Pair, r, 1, 2, 1, NaturalBits(r, 1), form));
      }
    });
    if (hw_ >= 2) Emit(MakeMove(ComboType::Pair, self_, 1, 2, 2, 0));
  }

  // Lone triples, up to 2s; three wild cards are a triple of themselves.
  void Triples() {
    const int fewest = std::max(1, 3 - hw_);
    ForEachRank(Held(fewest) & RanksBetween(kRankThree, kRankTwo), [&](int s) {
      for (int k = std::min(Have(s), 3); k >= fewest; --k) {
        Emit(MakeMove(ComboType::Triple, s, 1, 3, 3 - k, NaturalBits(s, k)));
      }
    });
    if (hw_ >= 3) Emit(MakeMove(ComboType::Triple, self_, 1, 3, 3, 0));
  }

  void Bombs() {
    const int fewest = std::max(1, 4 - hw_);
    ForEachRank(Held(fewest) & RanksBetween(kRankThree, kRankTwo), [&](int r) {
      for (int k = std::min(Have(r), 4); k >= fewest; --k) {
        const int wilds = 4 - k;
        const bool soft = wilds > 0 && wilds != roundWilds_;
        Emit(MakeMove(soft ? ComboType::SoftBomb : ComboType::HardBomb, r, 1, 4, wilds, NaturalBits(r, k)));
      }
    });
    // Four wild cards: the round's four stand as themselves, a hard bomb;
    // otherwise the engine reads them as a soft bomb of 3s.
    if (hw_ >= 4) {
      const bool soft = roundWilds_ != 4;
      Emit(MakeMove(soft ? ComboType::SoftBomb : ComboType::HardBomb, soft ? kRankThree : self_, 1, 4, 4, 0));
    }
  }

  void Rocket() {
    if (Have(kSmallJoker) > 0 && Have(kBigJoker) > 0) {
      Emit(MakeMove(ComboType::Rocket, kSmallJoker, 1, 2, 0, NaturalBits(kSmallJoker, 1) | NaturalBits(kBigJoker, 1)));
    }
  }

  // Every way to give chain ranks s..s+L-1 g cards each: k natural cards of a
  // rank (at least minNatural, at most what the hand holds), wild cards for
  // the rest, at most hw_ wild cards in all.
  template <typename Each>
  void FillChain(int s, int L, int g, int minNatural, int i, std::uint64_t bits, int wilds, Each&& each) {
    if (Done()) return;
    if (i == L) {
      each(bits, wilds);
      return;
    }
    const int r = s + i;
    const int high = std::min(Have(r), g);
    const int low = std::max(minNatural, g - (hw_ - wilds));
    for (int k = high; k >= low; --k) FillChain(s, L, g, minNatural, i + 1, bits | NaturalBits(r, k), wilds + g - k, each);
  }

  // Wild cards a chain of g cards per rank over s..s+L-1 needs at least.
  int Deficit(int s, int L, int g) const {
    int deficit = 0;
    for (int r = s; r < s + L; ++r) deficit += std::max(0, g - Have(r));
    return deficit;
  }

  // The lowest start of a chain of L ranks that can still beat the play
  // being answered by its top rank (every start when leading). Starts below
  // it are skipped before their fills and attachments are tried.
  int LowestStart(int L) const { return answering_ ? std::max<int>(kRankThree, lastKey_ - L + 2) : kRankThree; }

  // Calls each(s, chainBits, chainWilds) for every chain of L ranks of g
  // cards from `lowest` up, topping at most at `top`: every way of filling it.
  template <typename Each>
  void ForEachChain(int g, int L, int lowest, int top, Each&& each) {
    if (g * L > kMaxPlayCards) return;
    if (hw_ == 0) {
      // Without wild cards a chain needs g natural cards at every rank.
      ForEachRank(ChainStarts(Held(g), L, top) & ~((1u << lowest) - 1u), [&](int s) { each(s, ChainBits(s, L, g), 0); });
      return;
    }
    for (int s = lowest; s + L - 1 <= top; ++s) {
      if (Deficit(s, L, g) > hw_) continue;
      FillChain(s, L, g, 0, 0, 0, 0, [&](std::uint64_t bits, int wilds) { each(s, bits, wilds); });
    }
  }

  // Leads of every chain length from shortest to longest, each by start.
  // Without wild cards the starts of length L are those of length L-1 whose
  // next rank is also held, so each length costs one mask step and the walk
  // ends at the first length with no start.
  void LeadChains(ComboType type, int g, int shortest, int longest) {
    if (hw_ > 0) {
      for (int length = shortest; length <= longest; ++length) Chains(type, g, length, kRankAce);
      return;
    }
    const std::uint32_t ranks = Held(g) & RanksBetween(kRankThree, kRankAce);
    std::uint32_t starts = ranks;
    for (int length = 2; length <= longest && starts != 0; ++length) {
      starts &= ranks >> (length - 1);
      if (length < shortest) continue;
      ForEachRank(starts, [&](int s) { Emit(MakeMove(type, s, length, g * length, 0, ChainBits(s, length, g))); });
    }
  }

  // Chains without attachments: the chain is the whole play.
  void Chains(ComboType type, int g, int L, int top) {
    ForEachChain(g, L, LowestStart(L), top, [&](int s, std::uint64_t bits, int wilds) {
      Emit(MakeMove(type, s, L, g * L, wilds, bits));
    });
  }

  // Natural attachments: every multiset of `count` cards from ranks outside
  // [low, high], ascending rank, at most `perRank` of one rank.
  template <typename Each>
  void Attach(int low, int high, int count, int perRank, std::uint64_t bits, Each&& each) {
    AttachFrom(Held(1) & ~RanksBetween(low, high), count, perRank, bits, each);
  }

  // The same over the held ranks in `candidates`, walked by their bits.
  template <typename Each>
  void AttachFrom(std::uint32_t candidates, int count, int perRank, std::uint64_t bits, Each&& each) {
    if (Done()) return;
    if (count == 0) {
      each(bits);
      return;
    }
    ForEachRank(candidates, [&](int r) {
      const std::uint32_t above = candidates & ~((2u << r) - 1u);
      const int most = std::min({Have(r), count, perRank});
      for (int k = most; k >= 1; --k) AttachFrom(above, count - k, perRank, bits | NaturalBits(r, k), each);
    });
  }

  void TriplesWithSingles(int L) {
    if (4 * L > kMaxPlayCards) return;
    if (L == 1) {
      // A triple with a wild card beside it, or of wild cards only, is a bomb.
      const int fewest = std::max(1, 3 - hw_);
      ForEachRank(Held(fewest) & RanksBetween(LowestStart(1), kRankTwo), [&](int s) {
        for (int k = std::min(Have(s), 3); k >= fewest; --k) {
          const std::uint64_t triple = NaturalBits(s, k);
          ForEachRank(Held(1) & ~(1u << s), [&](int m) {
            Emit(MakeMove(ComboType::TripleWithSingle, s, 1, 4, 3 - k, triple | NaturalBits(m, 1)));
          });
        }
      });
      return;
    }
    // With three or more chain ranks an attachment of three cards of one
    // rank above the chain raises its key rank: low starts are skipped only
    // when the hand holds no such rank above the rank to beat.
    const bool keyFromAttachments =
        answering_ && L >= 3 && (Held(3) & RanksBetween(lastKey_ + 1, kRankTwo)) != 0;
    const int lowest = keyFromAttachments ? kRankThree : LowestStart(L);
    ForEachChain(3, L, lowest, kRankAce, [&](int s, std::uint64_t chain, int chainWilds) {
      // Spare wild cards become attachments at free ranks.
      for (int spare = 0; spare <= std::min(hw_ - chainWilds, L); ++spare) {
        Attach(s, s + L - 1, L - spare, L, chain, [&](std::uint64_t bits) {
          Emit(MakeMove(ComboType::TripleWithSingle, s, L, 4 * L, chainWilds + spare, bits));
        });
      }
    });
  }

  // Three wild cards read as the wild rank, with a natural pair.
  void TriplesWithPair() {
    if (hw_ < 3 || wildRank_ == 0) return;
    for (int r = kRankThree; r <= kRankTwo; ++r) {
      if (Have(r) >= 2) Emit(MakeMove(ComboType::TripleWithPair, wildRank_, 1, 5, 3, NaturalBits(r, 2)));
    }
  }

  void FoursWithTwo() {
    // Four wild cards as the wild rank with two different singles; then the
    // engine searches no other four-with-two of those cards.
    if (hw_ >= 4 && wildRank_ != 0) {
      for (int r1 = kRankThree; r1 <= kBigJoker; ++r1) {
        if (Have(r1) == 0) continue;
        for (int r2 = r1 + 1; r2 <= kBigJoker; ++r2) {
          if (Have(r2) == 0) continue;
          Emit(MakeMove(ComboType::FourWithTwo, wildRank_, 1, 6, 4, NaturalBits(r1, 1) | NaturalBits(r2, 1),
                        MoveForm::FourWildWithTwo));
        }
      }
    }
    // Four of a rank with two singles. A count of exactly two (a natural
    // pair, or two wild cards) rules the shape out.
    const int fewest = std::max(0, 4 - hw_);
    ForEachRank(Held(fewest) & RanksBetween(LowestStart(1), kRankTwo), [&](int s) {
      for (int k = std::min(Have(s), 4); k >= fewest; --k) {
        if (k == 2) continue;
        const int chainWilds = 4 - k;
        for (int spare = 0; spare <= std::min(hw_ - chainWilds, 2); ++spare) {
          const int wilds = chainWilds + spare;
          if (wilds == 2 || (wilds == 4 && wildRank_ != 0)) continue;
          Attach(s, s, 2 - spare, 1, NaturalBits(s, k), [&](std::uint64_t bits) {
            Emit(MakeMove(ComboType::FourWithTwo, s, 1, 6, wilds, bits));
          });
        }
      }
    });
  }

  // Bit r set when the hand holds at least k natural cards of rank r.
  std::uint32_t Held(int k) const { return atLeast_[static_cast<std::size_t>(std::clamp(k, 0, 4))]; }

  const RankCounts& h_;
  std::array<std::uint32_t, 5> atLeast_{};
  int hw_;
  RankValue self_;
  RankValue wildRank_ = 0;
  int roundWilds_ = 0;
  std::span<Move> out_;
  int found_ = 0;
  int stopAt_ = 1 << 30;
  bool answering_ = false;
  ComboType lastType_ = ComboType::None;
  int lastCount_ = 0;
  int lastKey_ = 0;
};

int Generate(const RankCounts& counts, int wilds, RankValue self, const WildFacts& wild, const LastPlay& last,
             std::span<Move> out, int stopAt = 1 << 30) {
  Generator generator(counts, wilds, self, wild, out);
  generator.StopAt(stopAt);
  if (last.type == ComboType::None) generator.Lead();
  else generator.Answer(last);
  return generator.found();
}

bool OccursIn(const Reading& r, int positions, int rank) {
  for (int p = 0; p < positions; ++p) {
    if (r.positionRanks[static_cast<std::size_t>(p)] == rank) return true;
  }
  return false;
}

}  // namespace

int GenerateMoves(std::span<const CardValue> hand, const WildFacts& wild, const LastPlay& last,
                  std::span<Move> out) {
  if (hand.size() > static_cast<std::size_t>(kMaxPlayCards)) return 0;
  RankCounts counts{};
  RankValue self = 0;
  for (CardValue v : hand) {
    const RankValue rank = RankOf(v);
    if (IsWild(v)) {
      // A wild card reads as its printed rank, which must be 3..2.
      if (rank < kRankThree || rank > kRankTwo) return 0;
      self = rank;
      ++counts[0];
    } else if (rank >= kRankThree && rank <= kBigJoker) {
      ++counts[rank];
    } else {
      return 0;
    }
  }
  if (counts[0] > kMaxWildCards) return 0;
  return Generate(counts, counts[0], self, wild, last, out);
}

namespace {

bool PossibleCounts(const RankCounts& counts) {
  for (int c : counts) {
    if (c < 0) return false;
  }
  if (counts[0] > kMaxWildCards || counts[1] != 0 || counts[2] != 0) return false;
  for (int r = kRankThree; r <= kBigJoker; ++r) {
    if (counts[static_cast<std::size_t>(r)] > (r >= kSmallJoker ? 1 : 4)) return false;
  }
  return true;
}

// Without a wild rank the wild cards have no rank to stand as.
int UsableWilds(const RankCounts& counts, const WildFacts& wild) {
  return wild.wildRank >= kRankThree && wild.wildRank <= kRankTwo ? counts[0] : 0;
}

}  // namespace

int GenerateMoves(const RankCounts& counts, const WildFacts& wild, const LastPlay& last, std::span<Move> out) {
  if (!PossibleCounts(counts)) return 0;
  return Generate(counts, UsableWilds(counts, wild), wild.wildRank, wild, last, out);
}

bool HasMove(const RankCounts& counts, const WildFacts& wild, const LastPlay& last, Move* first) {
  if (!PossibleCounts(counts)) return false;
  std::span<Move> out = first == nullptr ? std::span<Move>() : std::span<Move>(first, 1);
  return Generate(counts, UsableWilds(counts, wild), wild.wildRank, wild, last, out, 1) > 0;
}

int KeyRankOf(const Move& m) {
  switch (m.type) {
    case ComboType::TripleWithSingle: {
      int key = m.start + m.length - 1;
      for (int r = key + 1; r <= kBigJoker; ++r) {
        if (m.NaturalsOf(r) >= 3) key = r;
      }
      return key;
    }
    case ComboType::TripleWithPair:
    case ComboType::FourWithTwo:
      return m.start;
    case ComboType::Rocket:
      return kBigJoker;
    default:
      return m.start + m.length - 1;
  }
}

Reading ReadingOf(const Move& m) {
  Reading reading;
  reading.type = m.type;
  reading.cardCount = m.cardCount;
  int pos = 0;
  auto place = [&](int rank) { reading.positionRanks[static_cast<std::size_t>(pos++)] = static_cast<RankValue>(rank); };
  auto wildAs = [&](int rank) {
    if (reading.wildCount < kMaxWildCards) reading.wildRanks[reading.wildCount++] = static_cast<RankValue>(rank);
  };

  if (m.type == ComboType::Rocket) {
    place(kSmallJoker);
    place(kBigJoker);
    return reading;
  }
  if (m.type == ComboType::TripleWithPair || m.form == MoveForm::FourWildWithTwo) {
    const int group = m.type == ComboType::TripleWithPair ? 3 : 4;
    for (int i = 0; i < group; ++i) {
      place(m.start);
      wildAs(m.start);
    }
    for (int r = kRankThree; r <= kBigJoker; ++r) {
      for (int k = 0; k < m.NaturalsOf(r); ++k) place(r);
    }
    return reading;
  }
  if (m.form == MoveForm::OwnRankPair) {
    place(m.start);
    place(m.start);
    return reading;
  }

  const int g = GroupOf(m.type);
  const int low = m.start;
  const int high = m.start + m.length - 1;
  for (int r = low; r <= high; ++r) {
    for (int k = m.NaturalsOf(r); k < g; ++k) wildAs(r);
    for (int j = 0; j < g; ++j) place(r);
  }
  // Attachments go in passes, one card of every rank that still has one.
  if (m.type == ComboType::TripleWithSingle || m.type == ComboType::FourWithTwo) {
    for (int pass = 1; pass <= std::max<int>(m.length, 1); ++pass) {
      for (int r = kRankThree; r <= kBigJoker; ++r) {
        if ((r < low || r > high) && m.NaturalsOf(r) >= pass) place(r);
      }
    }
  }
  // Wild cards the chain did not need stand at the lowest ranks not yet in
  // the play.
  for (int spare = m.wildCount - reading.wildCount; spare > 0; --spare) {
    int free = kRankThree;
    while (free <= kRankTwo && OccursIn(reading, pos, free)) ++free;
    if (free > kRankTwo || pos >= kMaxPlayCards) break;
    wildAs(free);
    place(free);
  }
  return reading;
}

int CardsOfMove(const Move& m, std::span<const CardValue> hand, std::span<CardValue> out) {
  const Reading reading = ReadingOf(m);
  if (reading.cardCount > out.size() || hand.size() > static_cast<std::size_t>(kMaxPlayCards)) return 0;
  std::array<int, 18> naturalsLeft{};
  for (int r = kRankThree; r <= kBigJoker; ++r) naturalsLeft[static_cast<std::size_t>(r)] = m.NaturalsOf(r);
  std::array<bool, kMaxPlayCards> taken{};
  auto take = [&](auto fits) -> int {
    for (std::size_t k = 0; k < hand.size(); ++k) {
      if (!taken[k] && fits(hand[k])) {
        taken[k] = true;
        return static_cast<int>(k);
      }
    }
    return -1;
  };
  for (int j = 0; j < reading.cardCount; ++j) {
    const RankValue rank = reading.positionRanks[static_cast<std::size_t>(j)];
    int& left = naturalsLeft[rank];
    int slot = -1;
    if (left > 0) {
      slot = take([rank](CardValue v) { return !IsWild(v) && RankOf(v) == rank; });
      --left;
      if (slot < 0) return 0;
      out[static_cast<std::size_t>(j)] = hand[static_cast<std::size_t>(slot)];
    } else {
      slot = take([](CardValue v) { return IsWild(v); });
      if (slot < 0) return 0;
      out[static_cast<std::size_t>(j)] = WithStoodFor(hand[static_cast<std::size_t>(slot)], rank);
    }
  }
  return reading.cardCount;
}

void RemoveMove(const Move& m, RankCounts& counts) {
  for (int r = kRankThree; r <= kBigJoker; ++r) counts[static_cast<std::size_t>(r)] -= m.NaturalsOf(r);
  counts[0] -= m.wildCount;
}

}  // namespace velmora::cards
