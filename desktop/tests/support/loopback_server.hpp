#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tovrel::test {

// A small HTTP server on 127.0.0.1 (port 0), one connection at a time on its own thread: reads
// a request's head, logs it and writes whatever the handler answers, then closes.
class LoopbackServer {
 public:
  // Gets the request head (request line and headers, without the blank line); answers the
  // complete raw response.
  using Handler = std::function<std::string(const std::string& head)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const;
  std::string url(std::string_view path = "") const;
  // The heads of the requests served so far, oldest first.
  std::vector<std::string> requests();

 private:
  void serve();

  Handler handler_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The request target of a request head: "GET /a?b HTTP/1.1" -> "/a?b".
std::string request_target(std::string_view head);

}  // namespace tovrel::test
