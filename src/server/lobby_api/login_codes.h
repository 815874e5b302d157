// One-time login codes handed out by the lobby API. A code is good for one
// login of its account, within its lifetime, and for one purpose: taking a
// seat, or watching one seat of one table. Issuing a new code for an account
// replaces the old one. Codes are secrets: nothing here logs them.
//
// After a player's table closes, the lobby's "connect again" makes its client
// log in with the code it used before: closeTable() makes that one code good
// for one more seat login of that account, for a short while.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/net/expiring_map.h"

namespace velmora::server {

using SteadyClock = std::chrono::steady_clock;
using NowFunction = std::function<SteadyClock::time_point()>;

// 24 characters from [A-Za-z0-9], drawn from the system's cryptographic source.
std::string randomCode();

// Compares two codes in a time that tells nothing about where they differ.
bool sameCode(const std::string& good, const std::string& offered);

struct CodePurpose {
  bool watch = false;  // false: take a seat
  int table = -1;      // watch codes: the table and seat watched
  int seat = -1;
  // Set on redeeming: the code was the account's connect-again code.
  bool connectAgain = false;
};

class LoginCodes {
 public:
  LoginCodes(std::chrono::seconds lifetime, std::chrono::seconds connectAgainWindow, NowFunction now);

  std::string issue(const std::string& account, CodePurpose purpose = {});
  // The purpose of the code once per issued code, when it is the account's
  // current code (or its connect-again code) and has not expired. A wrong
  // guess does not burn the good code.
  std::optional<CodePurpose> redeem(const std::string& account, const std::string& code);
  // The account's table has closed: `code`, the code of its last login, is
  // good for one more seat login within the connect-again window. A code
  // already spent on a "connect again" is not made good again: it serves one
  // connect-again only, however often its table closes.
  void closeTable(const std::string& account, const std::string& code);
  // Entries looked at while expiring and redeeming codes: O(1) per call.
  std::uint64_t work() const { return current_.work() + connectAgain_.work(); }
  // The connect-again code alone: a login marked as a reconnect can only be
  // the lobby's "connect again" of a client that once reconnected.
  bool redeemConnectAgain(const std::string& account, const std::string& code);

 private:
  struct Issued {
    std::string code;
    CodePurpose purpose;
  };
  using Codes = ExpiringMap<Issued>;
  void dropExpired();
  static std::optional<CodePurpose> take(Codes& codes, const std::string& account, const std::string& code,
                                         SteadyClock::time_point now);

  std::chrono::seconds lifetime_;
  std::chrono::seconds connectAgainWindow_;
  NowFunction now_;
  // By account, compared without case.
  Codes current_;
  Codes connectAgain_;
  // The code each account spent on its connect-again, until a new code is issued.
  std::unordered_map<std::string, std::string, AccountNameHash, AccountNameEqual> spentOnConnectAgain_;
};

}  // namespace velmora::server
