#include "framework/runtime.hpp"

#include <boost/asio/post.hpp>

#include <future>
#include <memory>

namespace tovrel::framework {

Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : work_(boost::asio::make_work_guard(io_)), blocking_(blocking_threads) {
  for (unsigned i = 0; i < worker_threads; ++i) {
    ++running_workers_;
    workers_.emplace_back([this] {
      io_.run();
      std::lock_guard lock(mutex_);
      --running_workers_;
      ended_.notify_all();
    });
  }
}

Runtime::~Runtime() { stop(); }

void Runtime::spawn(std::function<void()> task) { boost::asio::post(io_, std::move(task)); }

void Runtime::spawn_blocking(std::function<void()> task) { boost::asio::post(blocking_, std::move(task)); }

void Runtime::stop_taking_work() {
  work_.reset();
  io_.stop();
  blocking_.stop();
}

bool Runtime::stop_within(std::chrono::milliseconds limit) {
  stop_taking_work();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_until(lock, deadline, [this] { return running_workers_ == 0; })) return false;
  }
  // The pool has no timed join: wait for it on a helper thread that may outlive the wait.
  auto joined = std::make_shared<std::promise<void>>();
  auto done = joined->get_future();
  std::thread([this, joined] {
    join_pool_once();
    joined->set_value();
  }).detach();
  if (done.wait_until(deadline) != std::future_status::ready) return false;
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  return true;
}

void Runtime::stop() {
  stop_taking_work();
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
  join_pool_once();
}

void Runtime::join_pool_once() {
  std::call_once(pool_joined_, [this] { blocking_.join(); });
}

}  // namespace tovrel::framework
