/*
 * Answers the HTTP requests of the control interface. control_router ties each path to a handler
 * and wraps them in the bearer token check, which lets only /health through without a token. A
 * control request then has its content type checked, its body read and decoded into the
 * operation's input, and the operation run through the thread pool, with its outcome turned into
 * JSON or a refusal. Router, handlers and running jobs share ownership of the operations, but the
 * pool is held by reference and must outlive them.
 */
#include "control/bridge/handlers.hpp"

#include <fmt/format.h>
#include <sodium.h>
#include <unistd.h>

#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/string.hpp>

#include "control/inputs.hpp"
#include "control/json_writer.hpp"
#include "control/results.hpp"
#include "control/run_blocking.hpp"

namespace tovrel::control {
namespace {

namespace asio = boost::asio;

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

// The characters that HTTP allows in a token, the form that a media type and its subtype must
// have.
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Accepts printable ASCII and tabs. An empty value passes, so callers that need content must check
// for it themselves.
bool is_visible_header_value(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

Response refusal(http::status status, std::string text) { return text_response(status, kPlainText, std::move(text)); }

// An operation's own refusal becomes a 400 with its text; only a success is written as JSON.
template <class Result>
Response answer(const Outcome<Result>& outcome) {
  if (!outcome) return refusal(http::status::bad_request, outcome.error());
  return text_response(http::status::ok, kJson, to_json(*outcome));
}

// Runs an operation through the pool and turns whatever it throws into a 500, so a failing
// operation still gets the client an answer. An ordinary refusal is no exception and takes the
// path through answer.
template <class Operation>
asio::awaitable<Response> run_operation(asio::thread_pool& pool, Operation operation) {
  try {
    // The outcome is turned into a response within the job, so an exception from writing the JSON
    // is caught here as well.
    auto job = [operation = std::move(operation)]() mutable { return answer(operation()); };
    co_return co_await run_blocking(pool, std::move(job));
  } catch (const std::exception& error) {
    co_return refusal(http::status::internal_server_error, fmt::format("control operation failed: {}", error.what()));
  } catch (...) {
    co_return refusal(http::status::internal_server_error, "control operation failed");
  }
}

asio::awaitable<Response> handle_health(Request&) {
  co_return text_response(http::status::ok, kJson, health_reply_json());
}

asio::awaitable<Response> handle_list_apps(std::shared_ptr<ControlOperations> operations, asio::thread_pool& pool,
                                           Request&) {
  // This operation takes no input, so neither the content type nor a body is looked at. The copied
  // pointer keeps the operations alive while the job runs.
  auto job = [operations] { return operations->list_apps(); };
  co_return co_await run_operation(pool, std::move(job));
}

// The body as the route's input, or the answer that refuses it.
template <ControlInput Input>
asio::awaitable<std::expected<Input, Response>> read_input(Request& request) {
  // The content type is checked before the body is read, so a request of the wrong type gets its
  // 415 without any body being buffered.
  const auto content_type = request.header().find(http::field::content_type);
  if (content_type == request.header().end() || !is_json_content_type(content_type->value())) {
    co_return std::unexpected(
        refusal(http::status::unsupported_media_type, "Expected request with `Content-Type: application/json`"));
  }
  auto body = co_await request.read_body(kControlBodyLimit);
  if (!body) {
    // A body over the limit answers 413, any other failure to read it 400.
    const auto status = body.error().too_large ? http::status::payload_too_large : http::status::bad_request;
    co_return std::unexpected(refusal(status, "Failed to buffer the request body: " + body.error().text));
  }
  auto input = decode_input_text<Input>(*body);
  if (!input) {
    // Text that is not JSON answers 400. JSON that does not fit the input type answers 422, so a
    // client can tell bad syntax from bad content.
    if (input.error().kind == Refusal::Kind::Malformed) {
      co_return std::unexpected(
          refusal(http::status::bad_request, "Failed to parse the request body as JSON: " + input.error().text()));
    }
    co_return std::unexpected(
        refusal(http::status::unprocessable_entity,
                "Failed to deserialize the JSON body into the target type: " + input.error().text()));
  }
  co_return std::move(*input);
}

// The shared pointer is taken by value and so lives in the coroutine's frame; request is only a
// reference and must stay valid until the coroutine has finished.
template <ControlInput Input, class Result>
asio::awaitable<Response> handle_control(std::shared_ptr<ControlOperations> operations,
                                         Outcome<Result> (ControlOperations::*operation)(Input),
                                         asio::thread_pool& pool, Request& request) {
  auto input = co_await read_input<Input>(request);
  if (!input) co_return std::move(input.error());
  // Named, not a temporary: GCC 12 destroys temporaries of a co_await expression twice.
  auto job = [operations, operation, input = std::move(*input)]() mutable {
    return ((*operations).*operation)(std::move(input));
  };
  co_return co_await run_operation(pool, std::move(job));
}

// Both template arguments are deduced from the member function pointer, so adding a route takes
// only its path and the operation. The pool is captured by reference, the operations by shared
// pointer.
template <ControlInput Input, class Result>
Handler control_handler(std::shared_ptr<ControlOperations> operations,
                        Outcome<Result> (ControlOperations::*operation)(Input), asio::thread_pool& pool) {
  return [operations, operation, &pool](Request& request) {
    return handle_control<Input, Result>(operations, operation, pool, request);
  };
}

}  // namespace

// Passes the request on only when its Authorization header equals the expected credential byte for
// byte, including the case of "Bearer" and the single space. A request that fails gets an empty
// 401 and never reaches next.
asio::awaitable<Response> require_bearer_token(std::shared_ptr<const std::string> expected_credential, Request& request,
                                               const Handler& next) {
  if (request.path() == "/health") co_return co_await next(request);
  std::string_view presented;
  const auto header = request.header().find(http::field::authorization);
  // A missing header, or one with other characters than printable ASCII and tabs, leaves presented
  // empty. That cannot match, since the credential built by control_router holds at least "Bearer
  // ".
  if (header != request.header().end() && is_visible_header_value(header->value())) presented = header->value();
  const std::string& expected = *expected_credential;
  // The sizes are compared first because sodium_memcmp reads expected.size() bytes from both
  // sides. It takes the same time wherever the bytes differ, so the timing does not show how much
  // of a guess was right.
  if (presented.size() != expected.size() || sodium_memcmp(presented.data(), expected.data(), expected.size()) != 0) {
    co_return empty_response(http::status::unauthorized);
  }
  co_return co_await next(request);
}

// Accepts application/json and application subtypes ending in +json, in any letter case.
// "application/vnd.api+json; charset=utf-8" splits into the type "application", the subtype
// "vnd.api+json" and a tail that starts with a semicolon, and is accepted.
bool is_json_content_type(std::string_view value) {
  if (!is_visible_header_value(value)) return false;
  const auto slash = value.find('/');
  if (slash == std::string_view::npos) return false;
  const auto type = value.substr(0, slash);
  auto rest = value.substr(slash + 1);
  // Without a separator find_first_of gives npos, and substr then takes all of the rest.
  const auto subtype = rest.substr(0, rest.find_first_of("; \t"));
  if (type.empty() || subtype.empty()) return false;
  for (char c : type) {
    if (!is_token_char(c)) return false;
  }
  for (char c : subtype) {
    if (!is_token_char(c)) return false;
  }
  // What follows the subtype may only be white space and parameters.
  auto tail = rest.substr(subtype.size());
  // A tail of nothing but white space gives npos here; min turns that into the tail's size, so the
  // tail becomes empty instead of being cut past its end.
  tail.remove_prefix(std::min(tail.find_first_not_of(" \t"), tail.size()));
  // Refuses a second word, as in "application/json text".
  if (!tail.empty() && tail.front() != ';') return false;
  if (!boost::beast::iequals(type, "application")) return false;
  if (boost::beast::iequals(subtype, "json")) return true;
  // The last plus sign counts, and something must stand before it: "application/+json" is refused.
  const auto plus = subtype.rfind('+');
  return plus != std::string_view::npos && plus > 0 && boost::beast::iequals(subtype.substr(plus + 1), "json");
}

std::string health_reply_json() {
  std::string out;
  ObjectWriter(out)
      .boolean("ok", true)
      .integer("pid", ::getpid())
      .text("service", "tovrel-control")
      .text("version", TOVREL_VERSION)
      .close();
  return out;
}

// Builds the whole routing table and hands it out as const, so callers cannot add routes
// afterwards. The caller must keep the pool alive for as long as the router can be used.
std::shared_ptr<const Router> control_router(std::string token, std::shared_ptr<ControlOperations> operations,
                                             asio::thread_pool& pool) {
  auto router = std::make_shared<Router>();
  // Health is a GET that touches neither the operations nor the pool, so it is answered even while
  // all pool threads are busy.
  router->route(http::verb::get, "/health", handle_health)
      .route(http::verb::post, "/v1/control/list_apps",
             [operations, &pool](Request& request) { return handle_list_apps(operations, pool, request); })
      .route(http::verb::post, "/v1/control/get_app_state",
             control_handler(operations, &ControlOperations::get_app_state, pool))
      .route(http::verb::post, "/v1/control/perform_action",
             control_handler(operations, &ControlOperations::perform_action, pool))
      .route(http::verb::post, "/v1/control/set_value",
             control_handler(operations, &ControlOperations::set_value, pool))
      .route(http::verb::post, "/v1/control/type_text",
             control_handler(operations, &ControlOperations::type_text, pool))
      .route(http::verb::post, "/v1/control/press_key",
             control_handler(operations, &ControlOperations::press_key, pool));
  // The complete header value is put together once and shared by all requests, so the check
  // compares whole strings and never has to take a header apart.
  auto credential = std::make_shared<const std::string>("Bearer " + token);
  router->wrap(
      [credential](Request& request, const Handler& next) { return require_bearer_token(credential, request, next); });
  return router;
}

}  // namespace tovrel::control
