// Account passwords: argon2id hashes through libsodium, and the count of
// wrong guesses that makes the lobby API stop trying for a while. Passwords
// are secrets: nothing here logs or keeps them.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::server {

// Passwords are 8..128 bytes.
inline constexpr std::size_t kMinPasswordBytes = 8;
inline constexpr std::size_t kMaxPasswordBytes = 128;
bool isAcceptablePassword(std::string_view password);

// The encoded argon2id hash (salt and cost included), or nothing when the
// hash could not be made (out of memory). `cheap` picks libsodium's
// smallest cost, for tests and load runs only.
std::optional<std::string> hashPassword(std::string_view password, bool cheap);
bool passwordMatches(const std::string& encodedHash, std::string_view password);

// Wrong passwords per account and per address within a window. Called from
// the lobby API's threads.
class FailedPasswords {
 public:
  using Clock = std::chrono::steady_clock;
  FailedPasswords(int perAccount, int perAddress, std::chrono::seconds window);

  // True while either the account or the address has used up its tries.
  bool blocked(const std::string& account, const std::string& address, Clock::time_point now);
  void record(const std::string& account, const std::string& address, Clock::time_point now);

 private:
  struct Count {
    Clock::time_point since;
    int failures = 0;
  };
  int current(std::unordered_map<std::string, Count>& counts, const std::string& key, Clock::time_point now);
  void bump(std::unordered_map<std::string, Count>& counts, const std::string& key, Clock::time_point now);
  void forgetOld(std::unordered_map<std::string, Count>& counts, Clock::time_point now);

  std::mutex mutex_;
  int perAccount_;
  int perAddress_;
  std::chrono::seconds window_;
  std::unordered_map<std::string, Count> accounts_;
  std::unordered_map<std::string, Count> addresses_;
};

}  // namespace velmora::server
