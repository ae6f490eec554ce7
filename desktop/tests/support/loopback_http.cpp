/*
 * A small blocking HTTP client and server on 127.0.0.1. Both sides read through
 * read_http_message(), which gathers bytes in a buffer the caller keeps and cuts one message off
 * its front, so surplus bytes stay for the next read on that connection. The server handles one
 * connection at a time on its own thread, records the request under a mutex and then sends what
 * the callback returns.
 */
#include "support/loopback_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tovrel::test {
namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Binding to port 0 lets the system pick a free port, which getsockname then reports. SOCK_CLOEXEC
// keeps the socket out of programs that a test starts.
int listen_loopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto address = loopback(0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

void set_read_timeout(int fd, std::chrono::milliseconds timeout) {
  // Seconds and microseconds apart: 1500 ms becomes 1 s and 500000 µs. A timeout of 0 would mean
  // waiting without limit.
  timeval tv{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>((timeout.count() % 1000) * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

bool fill_from(int fd, std::string& buffer) {
  char chunk[16384];
  const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
  // Zero means the peer closed, a negative value an error or the read timeout; callers treat them
  // alike.
  if (n <= 0) return false;
  buffer.append(chunk, static_cast<size_t>(n));
  return true;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process. A send may also take just part of the bytes, hence the loop.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string lower(std::string text) {
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<std::string> HttpMessage::header(const std::string& name) const {
  // Names are stored in lower case, so the lookup ignores the case of the caller's spelling.
  const auto it = headers.find(lower(name));
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

std::optional<HttpMessage> read_http_message(int fd, std::string& buffer, bool expect_body) {
  size_t end;
  while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
    if (!fill_from(fd, buffer)) return std::nullopt;
  }
  HttpMessage message;
  const std::string head = buffer.substr(0, end);
  buffer.erase(0, end + 4);
  size_t line_end = head.find("\r\n");
  message.start_line = head.substr(0, line_end);
  while (line_end != std::string::npos) {
    const size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    // The last header line has no line break of its own, as head was cut before the blank line.
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // For a value of blanks alone the search gives npos, and erase then clears the whole value.
    value.erase(0, value.find_first_not_of(" \t"));
    message.headers.emplace(lower(line.substr(0, colon)), value);
  }
  // In "HTTP/1.1 200 OK" the three characters from index 9 are "200". A request line does not
  // begin with HTTP/ and keeps the default status.
  if (message.start_line.starts_with("HTTP/")) message.status = std::stoi(message.start_line.substr(9, 3));
  // These statuses carry no body, nor does an answer to HEAD, whose Content-Length describes bytes
  // that are not sent; waiting for them would run into the read timeout.
  if (!expect_body || message.status == 100 || message.status == 204 || message.status == 304) return message;
  if (lower(message.header("transfer-encoding").value_or("")) == "chunked") {
    while (true) {
      size_t size_end;
      while ((size_end = buffer.find("\r\n")) == std::string::npos) {
        if (!fill_from(fd, buffer)) return std::nullopt;
      }
      // The size is hexadecimal, so "1a" means 26; stoul stops at a ';', which skips chunk
      // extensions.
      const size_t size = std::stoul(buffer.substr(0, size_end), nullptr, 16);
      // Size line, its break, the data and the closing break: "5\r\nhello\r\n" has size_end 1 and
      // needs 1 + 2 + 5 + 2 = 10 bytes.
      while (buffer.size() < size_end + 2 + size + 2) {
        if (!fill_from(fd, buffer)) return std::nullopt;
      }
      message.body += buffer.substr(size_end + 2, size);
      buffer.erase(0, size_end + 2 + size + 2);
      if (size == 0) return message;
    }
  }
  // Without a Content-Length the body counts as empty.
  const size_t length = std::stoul(message.header("content-length").value_or("0"));
  while (buffer.size() < length) {
    if (!fill_from(fd, buffer)) return std::nullopt;
  }
  message.body = buffer.substr(0, length);
  buffer.erase(0, length);
  return message;
}

LoopbackClient::LoopbackClient(uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  auto address = loopback(port);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect to loopback port " + std::to_string(port));
  }
  // Small writes go out at once instead of being held back and joined.
  const int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  set_read_timeout(fd_, std::chrono::seconds(5));
}

LoopbackClient::~LoopbackClient() { close(); }

void LoopbackClient::close() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the socket as closed, so the destructor does not close a number that may since belong to
  // another file.
  fd_ = -1;
}

bool LoopbackClient::send(std::string_view bytes) { return send_all(fd_, bytes); }

std::optional<HttpMessage> LoopbackClient::read_response(bool head) {
  auto message = read_http_message(fd_, buffer_, !head);
  return message;
}

// Reads and drops pending bytes until the end of the stream shows, so unread answers are lost. A
// reset counts as closed too; silence up to the deadline gives false.
bool LoopbackClient::closed_by_peer(std::chrono::milliseconds wait) {
  pollfd entry{fd_, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    if (n <= 0) return true;
  }
  return false;
}

std::optional<HttpMessage> http_exchange(uint16_t port, const std::string& request, bool head) {
  LoopbackClient client(port);
  if (!client.send(request)) return std::nullopt;
  return client.read_response(head);
}

FakeHttpServer::FakeHttpServer(Respond respond) : respond_(std::move(respond)) {
  // Listening starts before the thread does, so port_ is set and clients can connect as soon as
  // the constructor returns.
  listen_fd_ = listen_loopback(port_);
  thread_ = std::thread([this] { serve(); });
}

FakeHttpServer::~FakeHttpServer() {
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  // The shutdown above wakes the blocked accept4, whose error ends serve(); a connection still
  // being served is finished first.
  thread_.join();
}

void FakeHttpServer::serve() {
  while (true) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    set_read_timeout(fd, std::chrono::seconds(5));
    std::string buffer;
    // One request per connection keeps the server simple; answers should say "Connection: close".
    if (auto request = read_http_message(fd, buffer, true)) {
      {
        // Recorded before the answer goes out, so a client that has its answer will find its
        // request here. The lock is dropped before respond_ runs, so a slow callback does not hold
        // up wait_for().
        std::lock_guard lock(mutex_);
        received_.push_back({*request, std::chrono::steady_clock::now()});
      }
      arrived_.notify_all();
      send_all(fd, respond_(*request));
    }
    ::close(fd);
  }
}

std::vector<FakeHttpServer::Received> FakeHttpServer::wait_for(size_t count, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The result of the wait is not checked: after a timeout the caller gets fewer than count
  // entries.
  arrived_.wait_for(lock, wait, [&] { return received_.size() >= count; });
  return received_;
}

// The socket listens but nothing accepts, so the port stays occupied until the object goes.
TakenPort::TakenPort() { fd_ = listen_loopback(port_); }
TakenPort::~TakenPort() { ::close(fd_); }

}  // namespace tovrel::test
