/*
 * Hashes and checks passwords with libsodium's argon2id and counts wrong tries. Every hash or
 * verify first makes sure libsodium is initialised, then holds one of four semaphore slots, which
 * caps the hashing memory in use at four times kMemLimit. FailedPasswords keeps two maps of
 * failures, one by account and one by address, each counted over a fixed window that starts at the
 * first failure. Both maps share one mutex.
 */
#include "server/store/passwords.h"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>

namespace velmora::server {
namespace {

// The cost of one hash: 19 MiB and two passes, argon2id's commonly advised
// minimum for interactive logins (about 30 ms here).
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19 * 1024 * 1024;

// Hashes at once, across the lobby API's threads: each takes kMemLimit.
std::counting_semaphore<4> hashing(4);

// Holds a slot for its scope and gives it back on every exit path.
struct HashingSlot {
  HashingSlot() { hashing.acquire(); }
  ~HashingSlot() { hashing.release(); }
};

void initialiseSodium() {
  // Initialised once even when several threads call, as a function-local static. A failed start
  // stays failed, so every later call throws.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot start");
}

}  // namespace

bool isAcceptablePassword(std::string_view password) {
  return password.size() >= kMinPasswordBytes && password.size() <= kMaxPasswordBytes &&
         password.find('\0') == std::string_view::npos;
}

std::optional<std::string> hashPassword(std::string_view password, bool cheap) {
  initialiseSodium();
  HashingSlot slot;
  char encoded[crypto_pwhash_STRBYTES];
  const unsigned long long ops = cheap ? crypto_pwhash_argon2id_OPSLIMIT_MIN : kOpsLimit;
  const std::size_t mem = cheap ? crypto_pwhash_argon2id_MEMLIMIT_MIN : kMemLimit;
  if (crypto_pwhash_argon2id_str(encoded, password.data(), password.size(), ops, mem) != 0) return std::nullopt;
  return std::string(encoded);
}

bool passwordMatches(const std::string& encodedHash, std::string_view password) {
  initialiseSodium();
  HashingSlot slot;
  // Zero means a match. A wrong password and a malformed stored hash both give a non-zero result,
  // so both count as no match.
  return crypto_pwhash_argon2id_str_verify(encodedHash.c_str(), password.data(), password.size()) == 0;
}

FailedPasswords::FailedPasswords(int perAccount, int perAddress, std::chrono::seconds window)
    : perAccount_(perAccount), perAddress_(perAddress), window_(window) {}

bool FailedPasswords::blocked(const std::string& account, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // The limits are reached at equality: with perAccount 5, five recorded failures block the sixth
  // try.
  return current(accounts_, account, now) >= perAccount_ || current(addresses_, address, now) >= perAddress_;
}

void FailedPasswords::record(const std::string& account, const std::string& address, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  bump(accounts_, account, now);
  bump(addresses_, address, now);
}

int FailedPasswords::current(std::unordered_map<std::string, Count>& counts, const std::string& key,
                             Clock::time_point now) {
  auto it = counts.find(key);
  if (it == counts.end()) return 0;
  // Expired entries are dropped on reading. With a 60 s window and a first failure at t = 0, a
  // check at t = 60 finds nothing.
  if (now - it->second.since >= window_) {
    counts.erase(it);
    return 0;
  }
  return it->second.failures;
}

void FailedPasswords::bump(std::unordered_map<std::string, Count>& counts, const std::string& key,
                           Clock::time_point now) {
  // Every wrong try costs the guesser a hash, so the maps stay small; still,
  // the old entries go once there are many.
  if (counts.size() > 10000) forgetOld(counts, now);
  auto& count = counts[key];
  // A new or expired entry restarts the window at now. Later failures within the window keep its
  // start, so the window does not slide.
  if (count.failures == 0 || now - count.since >= window_) count = Count{now, 0};
  ++count.failures;
}

void FailedPasswords::forgetOld(std::unordered_map<std::string, Count>& counts, Clock::time_point now) {
  // Drops every entry whose window has passed, whatever its count.
  std::erase_if(counts, [&](const auto& entry) { return now - entry.second.since >= window_; });
}

}  // namespace velmora::server
