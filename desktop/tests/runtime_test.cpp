// Command threads: a command that blocks never holds up another, whichever thread was awake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "framework/runtime.hpp"

namespace tovrel::framework {
namespace {

using namespace std::chrono_literals;

TEST(CommandThreads, ABlockedCommandNeverHoldsUpTheNextOne) {
  Runtime runtime{1, 4};
  for (int round = 0; round < 200; ++round) {
    // A quick command first, so that a thread is awake for the next call when the pair arrives.
    std::promise<void> quick;
    runtime.spawn_command([&] { quick.set_value(); });
    ASSERT_EQ(quick.get_future().wait_for(5s), std::future_status::ready) << "round " << round;
    if (round % 2) std::this_thread::sleep_for(2ms);  // and, every other round, after it slept

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> next;
    runtime.spawn_command([released] { released.wait(); });
    runtime.spawn_command([&] { next.set_value(); });
    const bool ran = next.get_future().wait_for(5s) == std::future_status::ready;
    release.set_value();
    ASSERT_TRUE(ran) << "round " << round;
  }
}

TEST(CommandThreads, StoppingDropsWaitingCommandsAndWaitsOnlyAsLongAsAllowed) {
  auto runtime = std::make_unique<Runtime>(1, 1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  std::atomic<bool> dropped_ran = false;
  runtime->spawn_command([&started, released] {
    started.set_value();
    released.wait();
  });
  ASSERT_EQ(started.get_future().wait_for(5s), std::future_status::ready);
  // The only thread is busy, so this one waits, and stopping drops it.
  runtime->spawn_command([&] { dropped_ran = true; });
  EXPECT_FALSE(runtime->stop_within(100ms));
  runtime->spawn_command([&] { dropped_ran = true; });  // taken by nobody after the stop
  release.set_value();
  runtime.reset();  // joins the command thread
  EXPECT_FALSE(dropped_ran);
}

}  // namespace
}  // namespace tovrel::framework
