/*
 * Runs the account store's jobs on one thread, in the order they arrive. post and settle append
 * entries to a queue under the mutex and wake the thread; loop then takes either a run of
 * consecutive settlements (at most kMaxBatch) or one plain job. A batch goes to applySettlements
 * in one call, and each completion is posted back to its own io_context. Plain jobs go through
 * retrying, and failures are only passed to report. stop sets stopping_ and joins once the queue
 * has drained.
 */
#include "server/store/store_worker.h"

namespace velmora::server {

StoreWorker::StoreWorker(std::unique_ptr<AccountStore> store, std::function<void(const std::string&)> report,
                         std::chrono::milliseconds retryFor)
    : store_(std::move(store)), report_(std::move(report)), retryFor_(retryFor) {
  // The thread starts in the body, after every member it reads has been initialized.
  thread_ = std::thread([this] { loop(); });
}

StoreWorker::~StoreWorker() { stop(); }

void StoreWorker::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back({std::move(job), nullptr});
  }
  wake_.notify_one();
}

void StoreWorker::settle(asio::io_context& io, SettlementRequest request, SettlementDone done) {
  auto settlement = std::make_unique<Settlement>(Settlement{&io, std::move(request), std::move(done)});
  {
    std::lock_guard lock(mutex_);
    // After stop(), a settlement is dropped here and its done is never run, so the caller gets no
    // completion at all.
    if (stopping_) return;
    queue_.push_back({{}, std::move(settlement)});
  }
  wake_.notify_one();
}

void StoreWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // The joinable check lets the destructor call stop again after an explicit stop without joining
  // twice.
  if (thread_.joinable()) thread_.join();
}

std::size_t StoreWorker::backlog() const {
  std::lock_guard lock(mutex_);
  // running_ counts a whole batch, so 3 queued entries plus a running batch of 5 give 8.
  return queue_.size() + running_;
}

std::uint64_t StoreWorker::jobsDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void StoreWorker::loop() {
  for (;;) {
    Job job;
    std::vector<std::unique_ptr<Settlement>> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // The wait returned, so an empty queue here means stopping_ is set.
      if (queue_.empty()) return;  // stopping, and everything queued has run
      // The settlements at the head of the queue go together; a job behind
      // them waits for their batch, as it would have for each of them.
      while (!queue_.empty() && queue_.front().settlement && batch.size() < kMaxBatch) {
        batch.push_back(std::move(queue_.front().settlement));
        queue_.pop_front();
      }
      if (batch.empty()) {
        job = std::move(queue_.front().job);
        queue_.pop_front();
      }
      // done_ later grows by this count, so it counts each settlement rather than each batch.
      running_ = batch.empty() ? 1 : batch.size();
    }
    if (!batch.empty()) {
      settleBatch(batch);
    } else {
      try {
        retrying<int>([&job](AccountStore& store) {
          job(store);
          return 0;
        });
      } catch (const std::exception& e) {
        // A plain posted job has no caller to tell, so its failure only reaches the report.
        if (report_) report_(std::string("database job failed: ") + e.what());
      }
    }
    std::lock_guard lock(mutex_);
    done_ += running_;
    running_ = 0;
  }
}

void StoreWorker::settleBatch(std::vector<std::unique_ptr<Settlement>>& batch) {
  std::vector<const SettlementRequest*> requests;
  requests.reserve(batch.size());
  for (const auto& s : batch) requests.push_back(&s->request);
  std::vector<std::optional<SettlementOutcome>> outcomes;
  const auto started = std::chrono::steady_clock::now();
  try {
    // A lost connection runs the whole batch again: what it had written was
    // either undone with its transaction or is found by the round ids.
    outcomes = retrying<std::vector<std::optional<SettlementOutcome>>>(
        [&requests](AccountStore& store) { return store.applySettlements(requests); });
  } catch (const std::exception& e) {
    if (report_) report_(std::string("database job failed: ") + e.what());
  }
  const auto took = std::chrono::steady_clock::now() - started;
  // When the batch failed, outcomes is empty, and resizing fills it with empty optionals so each
  // settlement still gets a completion.
  outcomes.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i)
    asio::post(*batch[i]->io, [done = std::move(batch[i]->done), outcome = std::move(outcomes[i]), took]() mutable {
      done(std::move(outcome), took);
    });
}

bool StoreWorker::reconnectUntil(std::chrono::steady_clock::time_point giveUp, const char* what) {
  if (report_) report_(std::string(what) + "; connecting again");
  while (std::chrono::steady_clock::now() < giveUp) {
    if (store_->reconnect()) {
      if (report_) report_("the database is back");
      return true;
    }
    // The sleep can carry the last attempt up to 250 ms past giveUp.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  if (report_) report_("the database stayed away; a job is given up");
  return false;
}

}  // namespace velmora::server
