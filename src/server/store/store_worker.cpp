#include "server/store/store_worker.h"

namespace velmora::server {

StoreWorker::StoreWorker(std::unique_ptr<AccountStore> store, std::function<void(const std::string&)> report,
                         std::chrono::milliseconds retryFor)
    : store_(std::move(store)), report_(std::move(report)), retryFor_(retryFor) {
  thread_ = std::thread([this] { loop(); });
}

StoreWorker::~StoreWorker() { stop(); }

void StoreWorker::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void StoreWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

std::size_t StoreWorker::backlog() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_;
}

std::uint64_t StoreWorker::jobsDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}

void StoreWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything queued has run
      job = std::move(queue_.front());
      queue_.pop_front();
      running_ = 1;
    }
    try {
      retrying<int>([&job](AccountStore& store) {
        job(store);
        return 0;
      });
    } catch (const std::exception& e) {
      if (report_) report_(std::string("database job failed: ") + e.what());
    }
    std::lock_guard lock(mutex_);
    running_ = 0;
    ++done_;
  }
}

bool StoreWorker::reconnectUntil(std::chrono::steady_clock::time_point giveUp, const char* what) {
  if (report_) report_(std::string(what) + "; connecting again");
  while (std::chrono::steady_clock::now() < giveUp) {
    if (store_->reconnect()) {
      if (report_) report_("the database is back");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  if (report_) report_("the database stayed away; a job is given up");
  return false;
}

}  // namespace velmora::server
