// A round record played back as one seat received it: the server's own
// packet writers make the packets, in the order its table sends them, from
// the deal, the calls and the plays the record holds. The record is checked
// first with the server's own check; what that check does not cover (the
// calling's order, the fields only the replay reads) is checked here, each
// before it is used.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/replay/replay_script.h"
#include "server/settings.h"
#include "server/store/account.h"
#include "server/table/packets.h"
#include "server/table/round_check.h"

namespace velmora::client::replay {
namespace {

using nlohmann::json;
namespace srv = velmora::server;

// Thrown by refuse() from anywhere inside the build and caught only in ReadRoundRecord, which
// turns its text into a ReplayRefusal, so one failed check ends the whole build without a partial
// script.
struct Refused {
  std::string what;
};

[[noreturn]] void refuse(std::string what) { throw Refused{std::move(what)}; }

// Reads an optional whole number: a missing field gives `fallback`, a non-integer or out-of-range
// value refuses with `where` + name, e.g. level 41 against 1..40 gives "settlement[0].level = 41
// is out of range".
std::int64_t wholeOr(const json& object, const char* name, std::int64_t fallback, std::int64_t low, std::int64_t high,
                     const std::string& where) {
  auto it = object.find(name);
  if (it == object.end()) return fallback;
  const std::string what = where + name;
  if (!it->is_number_integer()) refuse(what + " is not a whole number");
  // An unsigned value above INT64_MAX is refused here, before get<std::int64_t> below would turn
  // it negative and let it slip past the range check.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    refuse(what + " is out of range");
  const auto v = it->get<std::int64_t>();
  if (v < low || v > high) refuse(what + " = " + std::to_string(v) + " is out of range");
  return v;
}

// A missing or null field counts as false; any other non-boolean value is refused.
bool flagOr(const json& object, const char* name, const std::string& where) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return false;
  if (!it->is_boolean()) refuse(where + name + " is not true or false");
  return it->get<bool>();
}

// Card lists the record check has already found well formed.
std::vector<CardValue> cardsOf(const json& list) {
  std::vector<CardValue> out;
  for (const json& v : list) out.push_back(static_cast<CardValue>(v.get<std::int64_t>()));
  return out;
}

// Doubling questions are indexed 0..5; each index has the answer kind the record must carry and
// the offer sent with the question.
constexpr int kQuestions = 6;
constexpr const char* kDoublingKinds[kQuestions] = {"dao", "dao", "la", "wo", "wo", "lei"};
constexpr std::uint8_t kDoublingOffers[kQuestions] = {srv::kOfferDao, srv::kOfferDao, srv::kOfferLa,
                                                      srv::kOfferWo,  srv::kOfferWo,  srv::kOfferLei};

class Builder {
 public:
  Builder(const json& record, int seat) : r_(record), seat_(seat) {}

  // The steps must be built in this order: seating, deal, calling, then plays. Calling sets
  // landlord_ and over_, and plays() relies on both.
  ReplayScript build() {
    script_.seat = seat_;
    script_.account = r_["seats"][seat_]["account"].get<std::string>();
    const auto table = wholeOr(r_, "table", 0, 0, INT32_MAX, "");
    script_.caption = "回放 " + std::to_string(table) + "号桌";
    protocol_ = r_["protocol"].get<std::string>();
    abandoned_ = flagOr(r_, "abandoned", "");
    baseScore_ = wholeOr(r_, "base_score", 0, 0, srv::kMaxBaseScore, "");
    for (int s = 0; s < 3; ++s) hands_[s] = cardsOf(r_["seats"][s]["hand"]);
    bottom_ = cardsOf(r_["bottom"]);
    wildCards_ = cardsOf(r_["wild_cards"]);

    seatTheTable();
    deal();
    calling();
    // After an abandoned calling landlord_ is still -1, so an abandoned record must name landlord
    // -1 to pass this check.
    const auto recordedLandlord = r_["landlord"].get<int>();
    if (recordedLandlord != landlord_)
      refuse("landlord = " + std::to_string(recordedLandlord) + ", but the calls made seat " +
             std::to_string(landlord_) + " the landlord");
    plays();
    // An abandoned round gets no settlement step, so its script ends after the last call or play.
    if (!abandoned_) settlement();
    return std::move(script_);
  }

 private:
  // ---- steps --------------------------------------------------------------
  void newStep() { script_.steps.emplace_back(); }
  void send(const wire::Packet& p) { script_.steps.back().packets.push_back(p); }
  // A packet the server sends one seat alone.
  void tell(int seat, const wire::Packet& p) {
    // Only packets for the replay's own seat go into the script; what the server tells other seats
    // alone is dropped.
    if (seat == seat_) send(p);
  }
  // From the deal on, each step records all three hands as they stand after it; before the deal,
  // steps carry no hands.
  void endStep() {
    if (!dealt_) return;
    for (int s = 0; s < 3; ++s) script_.steps.back().hands[s] = hands_[s];
  }

  // ---- the table ------------------------------------------------------------
  void seatTheTable() {
    newStep();
    srv::LoginResultFields login;
    login.result = 1;
    login.missedTurnLimit = 3;
    login.clockSeconds = 20;
    send(srv::loginResult(login));
    // The settlement sheet is used for levels and coins only when it is an array of exactly three
    // lines; otherwise the seats keep the Account defaults.
    const json* sheet = r_.contains("settlement") && r_["settlement"].is_array() && r_["settlement"].size() == 3
                            ? &r_["settlement"]
                            : nullptr;
    for (int s = 0; s < 3; ++s) {
      const json& seat = r_["seats"][s];
      srv::Account a;
      a.name = seat["account"].get<std::string>();
      a.nickname = seat["nickname"].get<std::string>();
      // Records from before titles were kept have none.
      if (seat.contains("title") && seat["title"].is_string()) a.title = seat["title"].get<std::string>();
      a.bot = seat["bot"].get<bool>();
      if (sheet) {
        const json& line = (*sheet)[s];
        const std::string where = "settlement[" + std::to_string(s) + "].";
        a.level = static_cast<int>(wholeOr(line, "level", 1, 1, 40, where));
        // The coins shown at the start are worked back from the sheet, after minus delta, floored
        // at 0: 120 after with a delta of 200 shows 0, not -80.
        a.coins = std::max<std::int64_t>(0, line["coins_after"].get<std::int64_t>() - line["coins_delta"].get<std::int64_t>());
      }
      send(srv::seatInfo(a, s, false, seat_));
    }
  }

  void deal() {
    newStep();
    // The low 16 bits of the first wild card are taken as the wild rank; a round with no wild
    // cards sends 0.
    const CardValue wildRankValue = wildCards_.empty() ? 0 : static_cast<CardValue>(wildCards_.front() & 0x0000FFFF);
    send(srv::deal(seat_, hands_[seat_], wildRankValue, wildCards_));
    dealt_ = true;
    const json& calls = r_["calls"];
    // The first question goes to the seat of the first recorded call; the protocol string picks
    // its packet, and any value other than "call" or "bid" is taken as the grab protocol.
    if (!calls.empty()) {
      const int first = calls[0]["seat"].get<int>();
      if (protocol_ == "call") send(srv::callQuestion(first, -1));
      else if (protocol_ == "bid") send(srv::bidOpens(first));
      else send(srv::grabChoice(first));
      asked_ = first;
    }
    endStep();
  }

  // ---- calling ----------------------------------------------------------------
  void calling() {
    const json& calls = r_["calls"];
    for (std::size_t i = 0; i < calls.size(); ++i) {
      where_ = "calls[" + std::to_string(i) + "]";
      const json& c = calls[i];
      const int seat = c["seat"].get<int>();
      const std::string kind = c["kind"].get<std::string>();
      const int value = c["value"].get<int>();
      // Once a landlord is chosen or everybody declined, any further call in the record is
      // refused.
      if (over_) refuse(where_ + " comes after the calling ended");
      newStep();
      if (protocol_ == "call") call(seat, kind, value);
      else if (protocol_ == "bid") bid(seat, kind, value);
      else grab(seat, kind, value);
      endStep();
    }
    // Only an abandoned round may end its call list before the calling has ended.
    if (!over_ && !abandoned_) refuse("the calls end before the calling does");
  }

  // Each answer must come from the seat the previous packet asked, and must be of the kind that
  // question asks for.
  void expect(int seat, const std::string& kind, int askedSeat, const char* askedKind) {
    if (seat != askedSeat)
      refuse(where_ + " is seat " + std::to_string(seat) + "'s answer, but seat " + std::to_string(askedSeat) +
             " is asked");
    if (kind != askedKind) refuse(where_ + " is a " + kind + " answer, but a " + askedKind + " answer is asked for");
  }

  void landlordChosen(int seat, const wire::Packet& reveal) {
    landlord_ = seat;
    send(reveal);
    // The bottom cards join the landlord's hand here, so every later hand snapshot and the play
    // removals include them.
    for (auto c : bottom_) hands_[seat].push_back(c);
  }

  void beginPlay() {
    over_ = true;
    // The first play relay names the landlord both as the seat that just played and as the seat to
    // play next, with no cards.
    send(srv::playRelay(landlord_, landlord_, true, {}, 0));
  }

  void abandon(int lastSeat) {
    over_ = true;
    send(srv::callAbandoned(lastSeat));
    if (!abandoned_) refuse(where_ + ": everybody declined, but the round is not marked abandoned");
  }

  std::uint16_t base() const { return static_cast<std::uint16_t>(baseScore_); }
  std::span<const CardValue, 3> bottom() const { return std::span<const CardValue, 3>(bottom_.data(), 3); }

  // A value of 1 takes the landlord role at once. Any other value is a decline, and the third
  // decline in a row abandons the round.
  void call(int seat, const std::string& kind, int value) {
    expect(seat, kind, asked_, "call");
    if (value == 1) {
      landlordChosen(seat, srv::landlordByCall(seat, bottom(), base()));
      beginPlay();
      return;
    }
    if (++declined_ == 3) return abandon(seat);
    asked_ = srv::nextSeat(seat);
    send(srv::callQuestion(asked_, seat));
  }

  void bid(int seat, const std::string& kind, int value) {
    expect(seat, kind, asked_, "bid");
    // 0 is a pass; any other bid must be above the highest so far. For example, 10, 0, 20 makes
    // the third seat the landlord at 20, and base_score must then be 20.
    if (value != 0 && value <= highest_)
      refuse(where_ + ": a bid of " + std::to_string(value) + " does not top " + std::to_string(highest_));
    if (value > highest_) highest_ = value, highestSeat_ = seat;
    ++answers_;
    // A bid of 30 ends the bidding at once; otherwise it ends after three answers, and if nobody
    // bid, the round is abandoned.
    if (value == 30 || (answers_ == 3 && highestSeat_ >= 0)) {
      if (baseScore_ != highest_)
        refuse("base_score = " + std::to_string(baseScore_) + ", but the winning bid is " + std::to_string(highest_));
      landlordChosen(highestSeat_, srv::landlordByBid(highestSeat_, highest_, bottom()));
      beginPlay();
      return;
    }
    if (answers_ == 3) return abandon(seat);
    send(srv::bidAnnounced(seat, value));
    asked_ = srv::nextSeat(seat);
  }

  void grab(int seat, const std::string& kind, int value) {
    switch (stage_) {
      case Stage::GrabChoice:
        expect(seat, kind, asked_, "grab");
        // 0 means the seat looks at its hand: only that seat is told its hand, then it is asked
        // whether to take the role. Any other value is a blind grab.
        if (value == 0) {
          looked_[seat] = true;
          tell(seat, srv::handTurnedUp(seat));
          send(srv::grabOrDoubleOffer(seat, srv::kOfferLandlord, -1, 0));
          stage_ = Stage::TakeRole;
          return;
        }
        landlordChosen(seat, srv::landlordByBlindGrab(seat, bottom(), base()));
        blindGrab_ = true;
        // After a blind grab, each farmer who has not yet looked has its hand turned up, each told
        // alone.
        for (int farmer : {srv::nextSeat(seat), srv::nextSeat(srv::nextSeat(seat))}) {
          if (looked_[farmer]) continue;
          looked_[farmer] = true;
          tell(farmer, srv::handTurnedUp(farmer));
        }
        return startDoubling();
      case Stage::TakeRole:
        expect(seat, kind, asked_, "take");
        if (value == 1) {
          // Taking the role after looking marks every seat as having looked, so no hand is turned
          // up later.
          looked_ = {true, true, true};
          landlordChosen(seat, srv::landlordByCall(seat, bottom(), base()));
          return startDoubling();
        }
        // Declines count across the grab rounds: the pass is announced, the next seat gets a new
        // grab choice, and the third decline abandons.
        if (++declined_ == 3) return abandon(seat);
        send(srv::grabOrDoubleOffer(-1, 0, seat, srv::kAnswerPass));
        asked_ = srv::nextSeat(seat);
        send(srv::grabChoice(asked_));
        stage_ = Stage::GrabChoice;
        return;
      case Stage::Doubling: {
        expect(seat, kind, doublingSeat(question_), kDoublingKinds[question_]);
        // A yes answer is sent as half the question's offer value; a no is sent as kAnswerPass.
        const std::uint8_t call = kDoublingOffers[question_] / 2;
        if (value == 1) ++doublingCalls_[seat];
        return askAfter(question_, seat, value == 1 ? call : srv::kAnswerPass);
      }
    }
  }

  // The doubling calls, asked as the server's table asks them.
  int doublingSeat(int question) const {
    // Questions 0 and 3 go to the seat after the landlord, 1 and 4 to the seat after that, and 2
    // and 5 to the landlord.
    const int firstFarmer = srv::nextSeat(landlord_);
    switch (question % 3) {
      case 0: return firstFarmer;
      case 1: return srv::nextSeat(firstFarmer);
      default: return landlord_;
    }
  }
  // For example, if farmer A doubles and B does not, question 2 is asked. If the landlord then
  // doubles, question 3 goes to A and question 4 is skipped. If A doubles again, A reaches 2 calls
  // and question 5 is asked.
  bool isAsked(int question) const {
    const int farmerA = doublingSeat(0), farmerB = doublingSeat(1);
    switch (question) {
      case 0: case 1: return true;
      case 2: return doublingCalls_[farmerA] >= 1 || doublingCalls_[farmerB] >= 1;
      case 3: case 4: return doublingCalls_[landlord_] >= 1 && doublingCalls_[doublingSeat(question)] >= 1;
      default: return doublingCalls_[farmerA] >= 2 || doublingCalls_[farmerB] >= 2;
    }
  }
  void startDoubling() {
    stage_ = Stage::Doubling;
    askAfter(-1, -1, 0);
  }
  // Skips to the next question that is asked and sends it along with the answer just given. When
  // no question is left, the last answer is sent alone and play begins. Starting from -1 with seat
  // -1 sends no answer.
  void askAfter(int question, int answeredSeat, std::uint8_t answer) {
    int next = question + 1;
    while (next < kQuestions && !isAsked(next)) ++next;
    if (next == kQuestions) {
      if (answeredSeat >= 0) send(srv::grabOrDoubleOffer(-1, 0, answeredSeat, answer));
      beginPlay();
      return;
    }
    question_ = next;
    send(srv::grabOrDoubleOffer(doublingSeat(next), kDoublingOffers[next], answeredSeat, answer));
  }

  // ---- play -------------------------------------------------------------------
  void plays() {
    const json& plays = r_["plays"];
    // Any play is refused when the calling never ended, which happens in an abandoned round that
    // stopped early.
    if (!plays.empty() && !over_) refuse("plays[0] comes before the calling ended");
    int lastOwner = landlord_;
    for (const json& p : plays) {
      newStep();
      const int seat = p["seat"].get<int>();
      const int next = srv::nextSeat(seat);
      const auto played = cardsOf(p["cards"]);
      if (played.empty()) {
        // On a pass, the relay's flag is set when the turn comes back to the seat whose cards last
        // stood, so that seat leads afresh.
        send(srv::playRelay(seat, next, next == lastOwner, {}, 0));
      } else {
        std::vector<CardValue> asRead;
        std::size_t w = 0;
        for (auto c : played) {
          // Each wild card, in order, takes the rank from the next wild_as entry; the relay
          // carries these read values, while the hand loses the cards as recorded.
          if (cards::IsWild(c)) c = cards::WithStoodFor(c, static_cast<cards::RankValue>(p["wild_as"][w++].get<int>()));
          asRead.push_back(c);
        }
        auto& hand = hands_[seat];
        // Each played card must be in the seat's hand, as the record check is relied on to ensure.
        for (auto c : played) hand.erase(std::find(hand.begin(), hand.end(), c));
        lastOwner = seat;
        send(srv::playRelay(seat, next, false, asRead, p["type"].get<int>()));
      }
      endStep();
    }
  }

  void settlement() {
    newStep();
    const json& sheet = r_["settlement"];
    srv::SettlementFields f;
    f.roundNumber = 1;
    f.unit = 1;
    f.spring = flagOr(r_, "spring", "");
    f.antiSpring = flagOr(r_, "anti_spring", "");
    f.blindGrab = flagOr(r_, "blind_grab", "");
    if (f.blindGrab != blindGrab_) refuse("blind_grab does not match the calls");
    for (int s = 0; s < 3; ++s) {
      const json& line = sheet[s];
      const std::string where = "settlement[" + std::to_string(s) + "].";
      // Each sheet line's seat, when given, must equal its index, and its doubling count must
      // equal the yes answers counted during the calling.
      if (wholeOr(line, "seat", s, 0, 2, where) != s) refuse(where + "seat is not " + std::to_string(s));
      const auto doubling = wholeOr(line, "doubling", doublingCalls_[s], 0, 2, where);
      if (doubling != doublingCalls_[s]) refuse(where + "doubling does not match the doubling calls");
      f.entries[s] = {s, line["round_total"].get<std::int64_t>(), line["coins_delta"].get<std::int64_t>(),
                      static_cast<int>(wholeOr(line, "level", 1, 1, 40, where)), static_cast<std::uint8_t>(doubling)};
      f.hands[s] = hands_[s];
    }
    send(srv::settlement(f, seat_));
    endStep();
  }

  enum class Stage : std::uint8_t { GrabChoice, TakeRole, Doubling };

  // Holds only a reference, so the record must outlive the Builder, as it does in ReadRoundRecord.
  const json& r_;
  const int seat_;
  ReplayScript script_;
  std::string protocol_;
  std::string where_;
  bool abandoned_ = false;
  std::int64_t baseScore_ = 0;
  std::array<std::vector<CardValue>, 3> hands_;
  std::vector<CardValue> bottom_;
  std::vector<CardValue> wildCards_;
  bool dealt_ = false;
  // The calling as it goes.
  bool over_ = false;
  int asked_ = -1;
  int landlord_ = -1;
  int declined_ = 0;
  int answers_ = 0;
  int highest_ = 0;
  int highestSeat_ = -1;
  Stage stage_ = Stage::GrabChoice;
  std::array<bool, 3> looked_{};
  bool blindGrab_ = false;
  int question_ = -1;
  std::array<int, 3> doublingCalls_{};
};

// Without a chosen seat, the replay is seen from the first seat not played by a bot, or from seat
// 0 when all three are bots.
int defaultSeat(const json& record) {
  for (int s = 0; s < 3; ++s)
    if (!record["seats"][s]["bot"].get<bool>()) return s;
  return 0;
}

}  // namespace

ReplayRead ReadRoundRecord(std::string_view text, std::optional<int> seat) {
  // Parsing with exceptions off gives a discarded value on malformed text instead of throwing.
  const json record = json::parse(text.begin(), text.end(), nullptr, false);
  if (record.is_discarded()) return ReplayRefusal{"the record is not JSON"};
  if (std::string problem = srv::roundRecordProblem(record); !problem.empty()) return ReplayRefusal{problem};
  // The record check runs before the seat range check, so a bad record is reported before a bad
  // seat.
  if (seat && (*seat < 0 || *seat > 2)) return ReplayRefusal{"seat " + std::to_string(*seat) + " is not 0, 1 or 2"};
  try {
    return Builder(record, seat.value_or(defaultSeat(record))).build();
  } catch (const Refused& r) {
    return ReplayRefusal{r.what};
  }
}

ReplayRead ReadReplayFile(std::string_view content, std::optional<int> seat) {
  const auto first = content.find_first_not_of(" \t\r\n");
  // Text whose first non-blank character is '{' is read as a JSON round record; anything else,
  // including empty text, goes to the packet-log reader, which refuses a log with no received
  // packet.
  if (first != std::string_view::npos && content[first] == '{') return ReadRoundRecord(content, seat);
  return ReadPacketLog(content, seat);
}

}  // namespace velmora::client::replay
