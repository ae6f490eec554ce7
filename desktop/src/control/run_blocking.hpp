/*
 * Turns a plain callable into an awaitable. The handler that resumes the coroutine travels with
 * the work to the pool and is then posted to its own executor, carrying the exception pointer and,
 * for non-void work, the value. The two branches differ only in whether a result is carried.
 */
#pragma once
// Runs blocking work on the runtime's blocking pool from a coroutine, which waits without
// holding a worker thread and resumes on its own executor. A throw comes back as the exception.

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <type_traits>
#include <utility>

namespace tovrel::control {

// The pool is kept by reference and must still exist when the awaitable is started; the work is
// moved along and owned by the posted task.
template <class Work, class Result = std::invoke_result_t<Work&>>
boost::asio::awaitable<Result> run_blocking(boost::asio::thread_pool& pool, Work work) {
  namespace asio = boost::asio;
  if constexpr (std::is_void_v<Result>) {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr)>(
        [&pool](auto handler, Work work) {
          // Read before the handler is moved into the task, since a moved-from handler can no
          // longer be asked.
          auto executor = asio::get_associated_executor(handler);
          asio::post(pool, [handler = std::move(handler), work = std::move(work), executor]() mutable {
            std::exception_ptr error;
            try {
              work();
            } catch (...) {
              error = std::current_exception();
            }
            // A null pointer means success; use_awaitable rethrows a non-null one in the waiting
            // coroutine.
            asio::post(executor, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
          });
        },
        asio::use_awaitable, std::move(work));
  } else {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::exception_ptr, Result)>(
        [&pool](auto handler, Work work) {
          auto executor = asio::get_associated_executor(handler);
          asio::post(pool, [handler = std::move(handler), work = std::move(work), executor]() mutable {
            std::exception_ptr error;
            // The completion signature carries a value even after a throw, so Result must be
            // default-constructible.
            Result result{};
            try {
              result = work();
            } catch (...) {
              error = std::current_exception();
            }
            asio::post(executor, [handler = std::move(handler), error, result = std::move(result)]() mutable {
              std::move(handler)(error, std::move(result));
            });
          });
        },
        asio::use_awaitable, std::move(work));
  }
}

}  // namespace tovrel::control
