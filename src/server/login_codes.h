// One-time login codes handed out by the lobby API. A code is good for one
// login of its account, within its lifetime; issuing a new code for an account
// replaces the old one. Codes are secrets: nothing here logs them.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>

namespace velmora::server {

using SteadyClock = std::chrono::steady_clock;
using NowFunction = std::function<SteadyClock::time_point()>;

// 24 characters from [A-Za-z0-9], drawn from the system's cryptographic source.
std::string randomCode();

class LoginCodes {
 public:
  LoginCodes(std::chrono::seconds lifetime, NowFunction now);

  std::string issue(const std::string& account);
  // True once per issued code, when it is the account's current code and has
  // not expired. A wrong guess does not burn the good code.
  bool redeem(const std::string& account, const std::string& code);

 private:
  struct Entry {
    std::string code;
    SteadyClock::time_point expires;
  };
  void dropExpired();

  std::chrono::seconds lifetime_;
  NowFunction now_;
  std::unordered_map<std::string, Entry> current_;
};

}  // namespace velmora::server
