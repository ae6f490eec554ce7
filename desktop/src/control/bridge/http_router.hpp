#pragma once
// A small HTTP/1.1 router with middleware, over Boost.Beast messages. Handlers are coroutines on
// the connection's executor; a request's body is read only when a handler asks for it, so a
// middleware in front can refuse a request before any of its body is read.

#include <boost/asio/awaitable.hpp>
#include <boost/beast/http.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrel::control {

namespace http = boost::beast::http;
using Response = http::response<http::string_body>;

struct BodyError {
  bool too_large = false;  // the body is longer than the limit (nothing more was read)
  std::string text;        // what went wrong, for the answer
};

class Request {
 public:
  virtual ~Request() = default;
  virtual const http::request_header<>& header() const = 0;
  // Reads the whole body, at most `limit` bytes. With "Expect: 100-continue" the interim answer
  // goes out first; a declared length above the limit is refused without reading.
  virtual boost::asio::awaitable<std::expected<std::string, BodyError>> read_body(size_t limit) = 0;

  // The request target's path without its query; "/" when it is empty.
  std::string_view path() const { return target_path(header().target()); }
  static std::string_view target_path(std::string_view target);
};

using Handler = std::function<boost::asio::awaitable<Response>(Request&)>;
using Middleware = std::function<boost::asio::awaitable<Response>(Request&, const Handler& next)>;

Response text_response(http::status status, std::string_view content_type, std::string body);
Response empty_response(http::status status);

class Router {
 public:
  // Paths match exactly and with case. HEAD is answered by a GET route, without the body.
  Router& route(http::verb method, std::string path, Handler handler);
  // Puts a middleware in front of everything added before it, routing's own 404 and 405 included.
  Router& wrap(Middleware middleware);

  boost::asio::awaitable<Response> handle(Request& request) const;

 private:
  struct Route {
    http::verb method;
    std::string path;
    Handler handler;
  };
  boost::asio::awaitable<Response> run_layer(size_t index, Request& request) const;
  boost::asio::awaitable<Response> dispatch(Request& request) const;

  std::vector<Route> routes_;
  std::vector<Middleware> middleware_;  // outermost last
};

}  // namespace tovrel::control
