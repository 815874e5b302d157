// A fixed set of threads for the HTTP layer's route handlers, which may
// block (argon2 hashing, an answer from the event loop). The queue in front
// of them is bounded: when it is full a request is refused at once rather
// than waiting behind the others.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::server {

class WorkerPool {
 public:
  WorkerPool(int threads, int queueCapacity);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job`; false when `queueCapacity` jobs already wait for a thread.
  bool tryPost(std::function<void()> job);
  // Drops the jobs still waiting, lets the running ones finish, joins.
  void stop();

  std::size_t waiting() const;
  std::size_t busy() const;

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::size_t capacity_;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace velmora::server
