#include "control/bridge/http_router.hpp"

namespace tovrel::control {

std::string_view Request::target_path(std::string_view target) {
  if (const auto scheme = target.find("://"); !target.starts_with('/') && scheme != std::string_view::npos) {
    const auto path_start = target.find('/', scheme + 3);
    target = path_start == std::string_view::npos ? std::string_view{} : target.substr(path_start);
  }
  target = target.substr(0, target.find_first_of("?#"));
  return target.empty() ? "/" : target;
}

Response text_response(http::status status, std::string_view content_type, std::string body) {
  Response response{status, 11};
  response.set(http::field::content_type, content_type);
  response.body() = std::move(body);
  return response;
}

Response empty_response(http::status status) { return Response{status, 11}; }

Router& Router::route(http::verb method, std::string path, Handler handler) {
  routes_.push_back({method, std::move(path), std::move(handler)});
  return *this;
}

Router& Router::wrap(Middleware middleware) {
  middleware_.push_back(std::move(middleware));
  return *this;
}

boost::asio::awaitable<Response> Router::handle(Request& request) const { co_return co_await run_layer(0, request); }

boost::asio::awaitable<Response> Router::run_layer(size_t index, Request& request) const {
  if (index == middleware_.size()) co_return co_await dispatch(request);
  const Handler next = [this, index](Request& inner) { return run_layer(index + 1, inner); };
  co_return co_await middleware_[middleware_.size() - 1 - index](request, next);
}

boost::asio::awaitable<Response> Router::dispatch(Request& request) const {
  const auto path = request.path();
  auto method = request.header().method();
  if (method == http::verb::head) method = http::verb::get;
  std::string allowed;
  for (const auto& route : routes_) {
    if (route.path != path) continue;
    if (route.method == method) co_return co_await route.handler(request);
    if (!allowed.empty()) allowed += ',';
    allowed += http::to_string(route.method);
    if (route.method == http::verb::get) allowed += ",HEAD";
  }
  if (allowed.empty()) co_return empty_response(http::status::not_found);
  auto response = empty_response(http::status::method_not_allowed);
  response.set(http::field::allow, allowed);
  co_return response;
}

}  // namespace tovrel::control
