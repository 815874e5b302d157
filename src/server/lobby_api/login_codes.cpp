/*
 * Keeps one-time login codes in two expiring maps: current_ holds the code issue() handed out, and
 * connectAgain_ holds a code that closeTable() makes good again after a table closes. redeem()
 * checks current_ first and then connectAgain_, and erases whichever entry matched, so each code
 * logs in once. spentOnConnectAgain_ remembers a code used through connectAgain_, so closeTable()
 * will not make it good again; issue() clears that record and any connect-again entry.
 */
#include "server/lobby_api/login_codes.h"

#include <sys/random.h>

#include <array>
#include <stdexcept>

namespace velmora::server {

std::string randomCode() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;  // 62
  std::string code;
  // Bytes at or above 248 are skipped, so one batch of 32 may give fewer than 24 characters; the
  // loop then draws another batch.
  while (code.size() < 24) {
    std::array<unsigned char, 32> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("no random bytes");
    for (unsigned char b : bytes) {
      // 248 = 4 * 62: dropping bytes above it keeps every character equally likely.
      if (b < 248 && code.size() < 24) code.push_back(kAlphabet[b % kAlphabetSize]);
    }
  }
  return code;
}

bool sameCode(const std::string& good, const std::string& offered) {
  // An empty stored code matches nothing, not even an empty offer.
  if (good.empty()) return false;
  // A length difference sets bits in diff up front, and positions past the end of offered compare
  // against zero, so "abc" against "ab" fails without leaving the loop early.
  unsigned diff = good.size() ^ offered.size();
  for (std::size_t i = 0; i < good.size(); ++i) diff |= good[i] ^ (i < offered.size() ? offered[i] : 0);
  return diff == 0;
}

LoginCodes::LoginCodes(std::chrono::seconds lifetime, std::chrono::seconds connectAgainWindow, NowFunction now)
    : lifetime_(lifetime), connectAgainWindow_(connectAgainWindow), now_(std::move(now)) {}

std::string LoginCodes::issue(const std::string& account, CodePurpose purpose) {
  dropExpired();
  std::string code = randomCode();
  current_.put(account, Issued{code, purpose}, now_() + lifetime_);
  // One good code per account: the new one replaces a connect-again code too.
  connectAgain_.erase(account);
  spentOnConnectAgain_.erase(account);
  return code;
}

std::optional<CodePurpose> LoginCodes::take(Codes& codes, const std::string& account, const std::string& code,
                                            SteadyClock::time_point now) {
  auto* entry = codes.find(account, now);
  if (!entry || !sameCode(entry->value.code, code)) return std::nullopt;
  CodePurpose purpose = entry->value.purpose;
  // Erasing only on a match is what makes the code good for one login.
  codes.erase(account);
  return purpose;
}

std::optional<CodePurpose> LoginCodes::redeem(const std::string& account, const std::string& code) {
  const auto now = now_();
  if (auto purpose = take(current_, account, code, now)) return purpose;
  auto purpose = take(connectAgain_, account, code, now);
  if (purpose) {
    // Recorded so that a later closeTable() with this same code returns without making it good
    // again.
    spentOnConnectAgain_[account] = code;
    purpose->connectAgain = true;
  }
  return purpose;
}

bool LoginCodes::redeemConnectAgain(const std::string& account, const std::string& code) {
  if (!take(connectAgain_, account, code, now_())) return false;
  spentOnConnectAgain_[account] = code;
  return true;
}

void LoginCodes::closeTable(const std::string& account, const std::string& code) {
  if (code.empty() || connectAgainWindow_.count() <= 0) return;
  auto spent = spentOnConnectAgain_.find(account);
  if (spent != spentOnConnectAgain_.end() && sameCode(spent->second, code)) return;
  dropExpired();
  // Stored with a default CodePurpose, so a connect-again code only ever gives a seat login, never
  // a watch.
  connectAgain_.put(account, Issued{code, CodePurpose{}}, now_() + connectAgainWindow_);
}

void LoginCodes::dropExpired() {
  const auto now = now_();
  current_.dropExpired(now);
  connectAgain_.dropExpired(now);
}

}  // namespace velmora::server
