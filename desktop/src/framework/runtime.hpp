#pragma once
// The asynchronous runtime: an io_context run by a few worker threads for tasks and sockets,
// and a thread pool for blocking work.

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tovrel::framework {

class Runtime {
 public:
  explicit Runtime(unsigned worker_threads = 4, unsigned blocking_threads = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context& io() { return io_; }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }

  // Runs a task on a worker thread. The caller keeps no handle; the task ends by itself.
  void spawn(std::function<void()> task);
  // Runs work that may block (files, child processes, slow system calls) on the blocking pool.
  void spawn_blocking(std::function<void()> task);
  // Runs a page's command on a command thread. These threads block like the pool's, but one idle
  // thread stays awake for a moment before it sleeps: a page's next call usually follows the answer
  // to its last one within a fraction of a millisecond, and waking a sleeping thread costs about as
  // much as the whole call.
  void spawn_command(std::function<void()> task);

  // Stops taking work and waits for the threads to end.
  void stop();
  // Stops taking work and waits at most `limit` for running work to end; answers false when
  // some is still running (a sign-in waiting for its browser, a long command), in which case
  // the runtime must be left alive for it.
  bool stop_within(std::chrono::milliseconds limit);

 private:
  void stop_taking_work();
  void join_pool_once();
  void join_threads();
  void run_commands();

  std::mutex mutex_;
  std::condition_variable ended_;
  unsigned running_workers_ = 0;

  // Command threads, guarded by mutex_. `commands_queued_` mirrors the queue's size for the thread
  // that stays awake, which reads it without the lock.
  const unsigned max_command_threads_;
  std::deque<std::function<void()>> commands_;
  std::atomic<size_t> commands_queued_ = 0;
  std::condition_variable command_ready_;
  unsigned command_threads_ = 0;
  unsigned sleeping_command_threads_ = 0;
  bool command_thread_awake_ = false;
  bool commands_stopped_ = false;
  std::vector<std::thread> command_workers_;
  std::once_flag pool_joined_;
  boost::asio::io_context io_;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
  boost::asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
};

}  // namespace tovrel::framework
