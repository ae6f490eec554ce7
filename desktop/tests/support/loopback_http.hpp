#pragma once
// Plain-socket HTTP/1.1 on 127.0.0.1 for tests: a client that sends exactly the bytes a test
// gives it, and a small server that records what it is sent and answers as scripted.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovrel::test {

struct HttpMessage {
  std::string start_line;                           // "HTTP/1.1 200 OK" or "POST /x HTTP/1.1"
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  int status = 0;  // for answers

  std::optional<std::string> header(const std::string& name) const;
};

// A client connection. Reads time out after a few seconds so a hanging server fails the test.
class LoopbackClient {
 public:
  explicit LoopbackClient(uint16_t port);
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool send(std::string_view bytes);
  // One answer; `head` when it answers a HEAD request (no body follows its header).
  std::optional<HttpMessage> read_response(bool head = false);
  // True when the server closed the connection (reads end) within the wait.
  bool closed_by_peer(std::chrono::milliseconds wait = std::chrono::seconds(3));
  void close();

 private:
  bool fill();
  int fd_ = -1;
  std::string buffer_;
};

// Sends one request on a new connection and reads its answer.
std::optional<HttpMessage> http_exchange(uint16_t port, const std::string& request, bool head = false);

// Reads one request or answer (header, then a Content-Length or chunked body) from `fd`,
// keeping bytes that follow in `buffer`.
std::optional<HttpMessage> read_http_message(int fd, std::string& buffer, bool expect_body);

// A server that answers every request with the answer `respond` gives and records each one.
class FakeHttpServer {
 public:
  struct Received {
    HttpMessage request;
    std::chrono::steady_clock::time_point at;
  };
  using Respond = std::function<std::string(const HttpMessage& request)>;

  explicit FakeHttpServer(Respond respond);
  ~FakeHttpServer();

  uint16_t port() const { return port_; }
  // Waits until `count` requests have arrived; answers what has arrived by then.
  std::vector<Received> wait_for(size_t count, std::chrono::milliseconds wait = std::chrono::seconds(5));

 private:
  void serve();
  Respond respond_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> received_;
};

// Binds 127.0.0.1 on a free port and keeps it taken until destroyed.
class TakenPort {
 public:
  TakenPort();
  ~TakenPort();
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace tovrel::test
