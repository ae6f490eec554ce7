#pragma once
// Serves HTTP/1.1 connections with a Router: one coroutine per connection on its own strand,
// requests on a connection one after another (keep-alive), Expect: 100-continue, chunked bodies,
// and time-outs so that a silent or slow client cannot hold a connection forever.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <memory>

#include "control/bridge/http_router.hpp"

namespace tovrel::control {

struct HttpTimeouts {
  std::chrono::milliseconds idle{std::chrono::seconds(30)};    // waiting for the next request
  std::chrono::milliseconds header{std::chrono::seconds(10)};  // from its first byte to the end of its header
  std::chrono::milliseconds body{std::chrono::seconds(30)};    // reading a body a handler asked for
  std::chrono::milliseconds write{std::chrono::seconds(30)};   // writing an answer
};

// Connections served at once. Each holds a descriptor, which the whole process shares: idle
// connections must not be able to starve it.
inline constexpr size_t kMaxConnections = 256;

// Accepts until the acceptor is closed. A failure on one connection ends only that connection.
// At `max_connections`, a new connection takes the place of the one that has waited longest for
// its next request; when none waits, the new one is closed at once.
boost::asio::awaitable<void> accept_connections(boost::asio::ip::tcp::acceptor acceptor,
                                                std::shared_ptr<const Router> router, HttpTimeouts timeouts,
                                                size_t max_connections = kMaxConnections);

}  // namespace tovrel::control
