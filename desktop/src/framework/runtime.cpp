/*
 * Runs tasks on three sets of threads: workers that drive the io_context, a pool for blocking
 * work, and command threads started on demand. One count covers workers and command threads, so a
 * timed stop can wait for both on one condition. Stopping first closes all three to new work and
 * only then joins them.
 */
#include "framework/runtime.hpp"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <future>
#include <memory>

namespace tovrel::framework {

namespace {

// How long an idle command thread stays awake for the next call before it sleeps.
constexpr auto kCommandThreadAwake = std::chrono::milliseconds(1);

}  // namespace

// The work guard keeps io_.run() from returning while no task is queued. The command limit is at
// least 1, since with 0 a queued command would never get a thread.
Runtime::Runtime(unsigned worker_threads, unsigned blocking_threads)
    : max_command_threads_(std::max(blocking_threads, 1u)),
      work_(boost::asio::make_work_guard(io_)),
      blocking_(blocking_threads) {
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

void Runtime::spawn_command(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (commands_stopped_) return;
  commands_.push_back(std::move(task));
  commands_queued_.store(commands_.size(), std::memory_order_release);
  // The thread that is awake takes one call; any more need a sleeping thread or a new one.
  if (commands_.size() <= (command_thread_awake_ ? 1u : 0u)) return;
  // When no thread sleeps and the limit is reached, the task stays queued until a busy thread
  // comes back for it.
  if (sleeping_command_threads_ > 0) {
    command_ready_.notify_one();
  } else if (command_threads_ < max_command_threads_) {
    ++command_threads_;
    ++running_workers_;
    command_workers_.emplace_back([this] { run_commands(); });
  }
}

void Runtime::run_commands() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!commands_.empty()) {
      auto task = std::move(commands_.front());
      commands_.pop_front();
      commands_queued_.store(commands_.size(), std::memory_order_release);
      lock.unlock();
      task();
      // Destroys the task and its captures while the lock is still released, as a destructor that
      // called spawn_command would otherwise deadlock on mutex_.
      task = nullptr;
      lock.lock();
      continue;
    }
    if (commands_stopped_) break;
    if (!command_thread_awake_) {
      command_thread_awake_ = true;
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kCommandThreadAwake;
      // The count is only a hint: another thread may take the call first, so the queue is looked
      // at again under the lock.
      while (commands_queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      lock.lock();
      command_thread_awake_ = false;
      continue;
    }
    ++sleeping_command_threads_;
    command_ready_.wait(lock);
    --sleeping_command_threads_;
  }
  --command_threads_;
  --running_workers_;
  ended_.notify_all();
}

void Runtime::stop_taking_work() {
  work_.reset();
  io_.stop();
  blocking_.stop();
  // Declared outside the locked block so that the dropped tasks are destroyed after mutex_ is
  // released.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    commands_stopped_ = true;
    dropped.swap(commands_);
    commands_queued_.store(0, std::memory_order_release);
    command_ready_.notify_all();
  }
}

// Both waits share one deadline. After a false answer the threads are still joinable, and the
// destructor's stop() would wait for them without a limit.
bool Runtime::stop_within(std::chrono::milliseconds limit) {
  stop_taking_work();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_until(lock, deadline, [this] { return running_workers_ == 0; })) return false;
  }
  // The pool has no timed join: wait for it on a helper thread that may outlive the wait.
  auto joined = std::make_shared<std::promise<void>>();
  // The promise is shared because the helper thread may set it after this function has returned.
  auto done = joined->get_future();
  std::thread([this, joined] {
    join_pool_once();
    joined->set_value();
  }).detach();
  if (done.wait_until(deadline) != std::future_status::ready) return false;
  join_threads();
  return true;
}

void Runtime::stop() {
  stop_taking_work();
  join_threads();
  join_pool_once();
}

// Must not run on one of the runtime's own threads, which would then join itself.
void Runtime::join_threads() {
  for (auto& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
  workers_.clear();
  // No command thread starts once work is no longer taken, so the list no longer changes.
  for (auto& worker : command_workers_) {
    if (worker.joinable()) worker.join();
  }
  command_workers_.clear();
}

// stop() may follow or overlap stop_within(); call_once makes the later caller wait for the first
// join instead of joining twice.
void Runtime::join_pool_once() {
  std::call_once(pool_joined_, [this] { blocking_.join(); });
}

}  // namespace tovrel::framework
