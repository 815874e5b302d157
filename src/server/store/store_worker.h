// The database worker: one thread that owns the account store and runs its
// jobs in the order they came. The event loop hands it logins, password
// look-ups and settlements and gets completions back on the loop; the
// lobby API's threads may wait on a job's future. The loop never waits on
// the database.
//
// Settlements that wait in the queue one after another are written
// together, in one transaction with a savepoint each (group commit): under
// load the database commits, and SQLite writes its shared pages, once per
// batch instead of once per round, and each settlement still gets its own
// completion.
//
// A job that finds the database connection lost is run again once the
// connection is back (up to `retryFor`), which is safe: settlements carry
// their round id, and the other jobs are look-ups or idempotent.
#pragma once

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/store/account_store.h"

namespace velmora::server {

class StoreWorker {
 public:
  using Job = std::function<void(AccountStore&)>;
  // `report` gets a line about connection losses and failed jobs; it is
  // called on the worker's thread.
  explicit StoreWorker(std::unique_ptr<AccountStore> store,
                       std::function<void(const std::string&)> report = {},
                       std::chrono::milliseconds retryFor = std::chrono::seconds(30));
  ~StoreWorker();
  StoreWorker(const StoreWorker&) = delete;
  StoreWorker& operator=(const StoreWorker&) = delete;

  // Queues a job; after stop() it is dropped.
  void post(Job job);

  // The job's result, for threads that may wait (never the event loop).
  template <typename Result>
  std::future<Result> call(std::function<Result(AccountStore&)> job);

  // Runs the job and then `done` on `io` with its result, or nothing when
  // it threw (the report says why).
  template <typename Result>
  void run(asio::io_context& io, std::function<Result(AccountStore&)> job,
           std::function<void(std::optional<Result>)> done);

  // Settles `request`, then runs `done` on `io` with the outcome (nothing
  // when it failed or the database stayed away) and the time its
  // transaction took. Settlements run in the order they came, among the
  // other jobs.
  using SettlementDone =
      std::function<void(std::optional<SettlementOutcome>, std::chrono::steady_clock::duration)>;
  void settle(asio::io_context& io, SettlementRequest request, SettlementDone done);

  // At most this many settlements go in one transaction.
  static constexpr std::size_t kMaxBatch = 128;

  // Runs what is queued, then ends the thread. Jobs posted later are dropped.
  void stop();

  // Jobs waiting or running.
  std::size_t backlog() const;
  std::uint64_t jobsDone() const;

 private:
  struct Settlement {
    asio::io_context* io;
    SettlementRequest request;
    SettlementDone done;
  };
  // A job, or a settlement (job empty).
  struct Entry {
    Job job;
    std::unique_ptr<Settlement> settlement;
  };
  void loop();
  void settleBatch(std::vector<std::unique_ptr<Settlement>>& batch);
  // Runs `job`, connecting again and running it again while the connection
  // is lost, for up to retryFor_; then throws std::runtime_error.
  template <typename Result>
  Result retrying(const std::function<Result(AccountStore&)>& job);
  // Waits for the connection to come back; false when the time is up.
  bool reconnectUntil(std::chrono::steady_clock::time_point giveUp, const char* what);

  std::unique_ptr<AccountStore> store_;
  std::function<void(const std::string&)> report_;
  std::chrono::milliseconds retryFor_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_;
  std::size_t running_ = 0;
  std::uint64_t done_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

template <typename Result>
std::future<Result> StoreWorker::call(std::function<Result(AccountStore&)> job) {
  auto promise = std::make_shared<std::promise<Result>>();
  auto future = promise->get_future();
  post([this, job = std::move(job), promise](AccountStore&) {
    try {
      promise->set_value(retrying<Result>(job));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return future;
}

template <typename Result>
Result StoreWorker::retrying(const std::function<Result(AccountStore&)>& job) {
  const auto giveUp = std::chrono::steady_clock::now() + retryFor_;
  for (;;) {
    try {
      return job(*store_);
    } catch (const StoreConnectionLost& e) {
      if (!reconnectUntil(giveUp, e.what())) throw std::runtime_error("the database stayed away");
    }
  }
}

template <typename Result>
void StoreWorker::run(asio::io_context& io, std::function<Result(AccountStore&)> job,
                      std::function<void(std::optional<Result>)> done) {
  post([this, &io, job = std::move(job), done = std::move(done)](AccountStore&) mutable {
    std::optional<Result> result;
    try {
      result.emplace(retrying<Result>(job));
    } catch (const std::exception& e) {
      if (report_) report_(std::string("database job failed: ") + e.what());
    }
    asio::post(io, [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
  });
}

}  // namespace velmora::server
