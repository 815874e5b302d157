/*
 * Issues and redeems one-time login codes, held in one map from account to code and expiry time
 * and read through the injected clock.
 */
#include "server/login_codes.h"

#include <sys/random.h>

#include <array>
#include <stdexcept>

namespace velmora::server {

std::string randomCode() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr unsigned kAlphabetSize = sizeof(kAlphabet) - 1;  // 62
  std::string code;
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

LoginCodes::LoginCodes(std::chrono::seconds lifetime, NowFunction now) : lifetime_(lifetime), now_(std::move(now)) {}

std::string LoginCodes::issue(const std::string& account) {
  dropExpired();
  std::string code = randomCode();
  // Assignment replaces any earlier code for the account.
  current_[account] = Entry{code, now_() + lifetime_};
  return code;
}

bool LoginCodes::redeem(const std::string& account, const std::string& code) {
  auto it = current_.find(account);
  if (it == current_.end()) return false;
  // An expired code is erased here too, since dropExpired() runs only on issue().
  if (now_() >= it->second.expires) {
    current_.erase(it);
    return false;
  }
  // Compare without an early exit so the time taken tells nothing about the code.
  const std::string& good = it->second.code;
  // Every byte of the good code is visited whatever matches; a shorter offer compares against zero
  // past its end.
  unsigned diff = good.size() ^ code.size();
  for (std::size_t i = 0; i < good.size(); ++i) diff |= good[i] ^ (i < code.size() ? code[i] : 0);
  if (diff != 0) return false;
  // Erased only on a match, which makes the code one-use.
  current_.erase(it);
  return true;
}

void LoginCodes::dropExpired() {
  auto now = now_();
  // A code whose expiry equals now already counts as expired, as in redeem().
  std::erase_if(current_, [&](const auto& item) { return now >= item.second.expires; });
}

}  // namespace velmora::server
