/*
 * Puts an application state together by hand and sends calls through its dispatch, turning the
 * framework's callback answer into a blocking result. A promise joins the two sides: the responder
 * fills it, from whichever thread it runs on, and call() waits on its future.
 */
#include "support/headless_app.hpp"

#include <chrono>
#include <future>

#include "framework/detail.hpp"

namespace tovrel::test {

framework::InvokeOrigin main_window_origin(std::string url) {
  return framework::InvokeOrigin{.window_label = "main", .url = std::move(url), .top_frame = true};
}

namespace {

framework::AppHandle make_handle(framework::Context context, framework::InvokeHandler handler) {
  auto state = std::make_shared<framework::detail::AppState>();
  state->context = std::move(context);
  state->handler = std::move(handler);
  state->runtime = std::make_unique<framework::Runtime>(2, 2);
  return framework::AppHandle(state);
}

}  // namespace

HeadlessApp::HeadlessApp(framework::Context context, framework::InvokeHandler handler)
    : handle_(make_handle(std::move(context), std::move(handler))) {}

HeadlessApp::~HeadlessApp() { handle_.runtime().stop(); }

std::optional<Answer> HeadlessApp::call(const std::string& command, nlohmann::json args, framework::InvokeOrigin origin,
                                        bool bytes_payload) {
  // Shared with the responder, because an answer may still arrive after call() has timed out and
  // returned; it then fills a promise nobody reads instead of a dead one.
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  framework::Invoke call{
      .command = command,
      .args = std::move(args),
      .bytes_payload = bytes_payload,
      .origin = std::move(origin),
      .responder = std::make_shared<framework::Responder>([answer](bool ok, nlohmann::ordered_json value) {
        // A promise takes one value, so a second answer reaching this line would throw
        // std::future_error.
        answer->set_value({ok, std::move(value)});
      })};
  handle_.dispatch(std::move(call));
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return future.get();
}

}  // namespace tovrel::test
