/*
 * Serves scripted HTTP on a free loopback port from one background thread. The constructor starts
 * serve(), which logs each request head before the handler is called, so a client that has its
 * answer finds its request in requests(). The mutex guards only that log; the handler runs outside
 * it, on the server's thread.
 */
#include "support/loopback_server.hpp"

#include <fmt/core.h>

#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

namespace tovrel::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

LoopbackServer::LoopbackServer(Handler handler)
    : handler_(std::move(handler)), acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // accept() blocks, so the flag alone would not end the thread. It must be set before the
  // throwaway connection wakes serve(), which then leaves its loop.
  stopping_ = true;
  boost::system::error_code ignored;
  tcp::socket wake(io_);
  wake.connect(acceptor_.local_endpoint(), ignored);
  thread_.join();
}

uint16_t LoopbackServer::port() const { return acceptor_.local_endpoint().port(); }

std::string LoopbackServer::url(std::string_view path) const {
  return fmt::format("http://127.0.0.1:{}{}", port(), path);
}

std::vector<std::string> LoopbackServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::serve() {
  while (!stopping_) {
    boost::system::error_code error;
    tcp::socket socket(io_);
    acceptor_.accept(socket, error);
    if (error || stopping_) continue;
    std::string request;
    asio::read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n", error);
    if (error) continue;
    const std::string head = request.substr(0, request.find("\r\n\r\n"));
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(head);
    }
    asio::write(socket, asio::buffer(handler_(head)), error);
  }
}

std::string request_target(std::string_view head) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  // In "GET /a?b HTTP/1.1" start is 4 and end is 8. With no space, npos + 1 wraps to 0 and the
  // whole line is returned.
  const size_t start = line.find(' ') + 1, end = line.rfind(' ');
  return std::string(line.substr(start, end > start ? end - start : std::string_view::npos));
}

}  // namespace tovrel::test
