// Control interface under load: GET /health over 64 keep-alive connections for a few seconds,
// answering latency (p50, p99) and requests per second.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "control/bridge/serve_bridge.hpp"

namespace {

using Clock = std::chrono::steady_clock;
// One client thread and one latency list per connection.
constexpr int kConnections = 64;
constexpr auto kDuration = std::chrono::seconds(3);

// Answers a connected descriptor that the caller must close, or -1.
int connect_loopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  const int on = 1;
  // Turns off Nagle's algorithm, so that a small request leaves at once and its waiting time does
  // not end up in the latency.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// Sends GET /health and reads one answer (header and Content-Length body); false on any trouble.
bool health_round_trip(int fd, std::string& buffer) {
  // HTTP/1.1 keeps a connection open unless told otherwise, so the caller can send this again on
  // the same descriptor.
  static const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // MSG_NOSIGNAL turns a connection closed by the peer into an error here; without it SIGPIPE
  // would end the whole benchmark.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  char chunk[4096];
  while (true) {
    const auto end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      const auto length_at = buffer.find("Content-Length: ");
      if (length_at == std::string::npos || length_at > end) return false;
      // The body starts 4 bytes after end, and the number 16 characters after length_at. With end
      // at 80 and "Content-Length: 15" the answer takes 80 + 4 + 15 = 99 bytes; until that many
      // have arrived the loop goes on reading.
      const size_t total = end + 4 + std::stoul(buffer.substr(length_at + 16));
      if (buffer.size() >= total) {
        const bool ok = buffer.starts_with("HTTP/1.1 200");
        // Removes just this answer, since the buffer is carried over to the next call on the same
        // connection.
        buffer.erase(0, total);
        return ok;
      }
    }
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

int main() {
  tovrel::framework::Runtime runtime;
  std::mutex mutex;
  std::condition_variable ready;
  uint16_t port = 0;
  tovrel::control::serve_bridge(runtime, {0, tovrel::control::random_token(), std::nullopt},
                                {.log = [&](std::string_view line) {
                                  std::smatch match;
                                  const std::string text(line);
                                  if (std::regex_search(text, match, std::regex(R"(127\.0\.0\.1:(\d+))"))) {
                                    std::lock_guard lock(mutex);
                                    port = static_cast<uint16_t>(std::stoi(match[1]));
                                    ready.notify_all();
                                  }
                                }});
  {
    std::unique_lock lock(mutex);
    // The predicate covers a line logged before the wait began, as well as spurious wakeups.
    if (!ready.wait_for(lock, std::chrono::seconds(5), [&] { return port != 0; })) {
      fmt::print("control interface did not start\n");
      return 1;
    }
  }

  // Sized before the threads start and never resized, so each client appends to its own list
  // without a lock.
  std::vector<std::vector<double>> latencies(kConnections);
  std::atomic<int> failures{0};
  std::vector<std::thread> clients;
  // One deadline for all clients, so connecting uses up part of the 3 seconds. A request begun
  // just before it is still finished and counted.
  const auto deadline = Clock::now() + kDuration;
  for (int i = 0; i < kConnections; ++i) {
    clients.emplace_back([&, i] {
      const int fd = connect_loopback(port);
      if (fd < 0) {
        ++failures;
        return;
      }
      std::string buffer;
      while (Clock::now() < deadline) {
        const auto start = Clock::now();
        if (!health_round_trip(fd, buffer)) {
          // A failed request ends its connection, so each client adds at most 1 here. The
          // latencies it already recorded stay in the figures.
          ++failures;
          break;
        }
        latencies[i].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      close(fd);
    });
  }
  // The lists may be read only after every client has ended.
  for (auto& client : clients) client.join();

  std::vector<double> all;
  for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
  if (all.empty()) {
    fmt::print("no request succeeded\n");
    return 1;
  }
  std::sort(all.begin(), all.end());
  // Picks a sorted sample without interpolating: of 200 samples, p99 is index 198. The min keeps
  // the index in range for p = 1.
  const auto percentile = [&](double p) { return all[std::min(all.size() - 1, static_cast<size_t>(p * all.size()))]; };
  const double seconds = std::chrono::duration<double>(kDuration).count();
  fmt::print("GET /health, {} keep-alive connections, {:.0f} s: {} requests, {:.0f} requests/s\n", kConnections,
             seconds, all.size(), all.size() / seconds);
  fmt::print("latency p50 {:.0f} us, p99 {:.0f} us, max {:.0f} us; failed connections {}\n", percentile(0.50),
             percentile(0.99), all.back(), failures.load());
  return 0;
}
