#include "control/bridge/http_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <mutex>
#include <vector>

namespace tovrel::control {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

constexpr size_t kHeaderLimit = 16 * 1024;
constexpr size_t kReadChunk = 16 * 1024;
// After an answer that left a body unread, what the client still sends is read and dropped for
// a moment, so that closing does not reset the connection before the client reads the answer.
constexpr size_t kLingerBytes = 16 * 1024 * 1024;
constexpr auto kLingerTime = std::chrono::seconds(2);

using Parser = http::request_parser<http::string_body>;

// The connections being served. A connection waiting for its next request may be closed to
// make room for a new one; one in the middle of a request never is.
class ConnectionSlots {
 public:
  struct Slot {
    asio::any_io_executor strand;
    // Touched only on the connection's strand.
    beast::tcp_stream* stream = nullptr;
    bool evicted = false;
    // Guarded by the slots' mutex.
    bool waiting = true;
    uint64_t waiting_since = 0;
  };

  explicit ConnectionSlots(size_t cap) : cap_(cap) {}

  // A slot for a new connection, or nothing when every slot is busy with a request.
  std::shared_ptr<Slot> admit(asio::any_io_executor strand) {
    std::lock_guard lock(mutex_);
    if (live_.size() >= cap_) {
      auto longest = live_.end();
      for (auto it = live_.begin(); it != live_.end(); ++it) {
        if ((*it)->waiting && (longest == live_.end() || (*it)->waiting_since < (*longest)->waiting_since)) {
          longest = it;
        }
      }
      if (longest == live_.end()) return nullptr;
      evict(std::move(*longest));
      live_.erase(longest);
    }
    auto slot = std::make_shared<Slot>();
    slot->strand = std::move(strand);
    slot->waiting_since = ++clock_;
    live_.push_back(slot);
    return slot;
  }

  void set_waiting(Slot& slot, bool waiting) {
    std::lock_guard lock(mutex_);
    slot.waiting = waiting;
    if (waiting) slot.waiting_since = ++clock_;
  }

  void release(const std::shared_ptr<Slot>& slot) {
    std::lock_guard lock(mutex_);
    std::erase(live_, slot);
  }

 private:
  static void evict(std::shared_ptr<Slot> slot) {
    auto strand = slot->strand;
    asio::post(strand, [slot = std::move(slot)] {
      slot->evicted = true;
      if (slot->stream != nullptr) {
        beast::error_code ignored;
        slot->stream->socket().close(ignored);
      }
    });
  }

  const size_t cap_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<Slot>> live_;
  uint64_t clock_ = 0;
};

class ConnectionRequest final : public Request {
 public:
  ConnectionRequest(beast::tcp_stream& stream, beast::flat_buffer& buffer, Parser& parser, const HttpTimeouts& timeouts)
      : stream_(stream), buffer_(buffer), parser_(parser), timeouts_(timeouts) {}

  const http::request_header<>& header() const override { return parser_.get().base(); }

  asio::awaitable<std::expected<std::string, BodyError>> read_body(size_t limit) override {
    if (parser_.is_done()) co_return std::move(parser_.get().body());
    const auto length = parser_.content_length();
    if (length && *length > limit) co_return std::unexpected(BodyError{true, "length limit exceeded"});
    if (beast::iequals(header()[http::field::expect], "100-continue")) {
      http::response<http::empty_body> proceed{http::status::continue_, 11};
      stream_.expires_after(timeouts_.write);
      auto [error, written] = co_await http::async_write(stream_, proceed, use_tuple);
      if (error) co_return std::unexpected(BodyError{false, error.message()});
    }
    parser_.body_limit(limit);
    stream_.expires_after(timeouts_.body);
    auto [error, read] = co_await http::async_read(stream_, buffer_, parser_, use_tuple);
    if (error == http::error::body_limit) co_return std::unexpected(BodyError{true, "length limit exceeded"});
    if (error) co_return std::unexpected(BodyError{false, error.message()});
    co_return std::move(parser_.get().body());
  }

 private:
  beast::tcp_stream& stream_;
  beast::flat_buffer& buffer_;
  Parser& parser_;
  const HttpTimeouts& timeouts_;
};

asio::awaitable<void> linger_and_close(beast::tcp_stream& stream) {
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  stream.expires_after(kLingerTime);
  std::array<char, kReadChunk> sink;
  for (size_t drained = 0; drained < kLingerBytes;) {
    auto [error, n] = co_await stream.async_read_some(asio::buffer(sink), use_tuple);
    if (error) break;
    drained += n;
  }
  stream.socket().close(ignored);
}

void finish_response(Response& response, const http::request_header<>& request) {
  response.version(request.version() == 10 ? 10 : 11);
  if (request.method() == http::verb::head) {
    const auto length = response.body().size();
    response.body().clear();
    response.content_length(length);
  } else {
    response.prepare_payload();
  }
}

asio::awaitable<void> serve_connection(beast::tcp_stream stream, std::shared_ptr<const Router> router,
                                       HttpTimeouts timeouts, std::shared_ptr<ConnectionSlots> slots,
                                       std::shared_ptr<ConnectionSlots::Slot> slot) {
  slot->stream = &stream;
  beast::flat_buffer buffer;
  bool clean_end = true;
  while (!slot->evicted) {
    if (buffer.size() == 0) {
      slots->set_waiting(*slot, true);
      stream.expires_after(timeouts.idle);
      auto [error, n] = co_await stream.async_read_some(buffer.prepare(kReadChunk), use_tuple);
      if (error) break;
      slots->set_waiting(*slot, false);
      buffer.commit(n);
    }
    Parser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);  // each handler sets its own limit when it reads the body
    stream.expires_after(timeouts.header);
    auto [header_error, header_bytes] = co_await http::async_read_header(stream, buffer, parser, use_tuple);
    if (header_error) {
      if (header_error == http::error::end_of_stream || header_error == beast::error::timeout ||
          header_error == asio::error::eof || header_error == asio::error::connection_reset) {
        break;
      }
      auto refusal =
          empty_response(header_error == http::error::header_limit ? http::status::request_header_fields_too_large
                                                                   : http::status::bad_request);
      refusal.keep_alive(false);
      refusal.prepare_payload();
      stream.expires_after(timeouts.write);
      co_await http::async_write(stream, refusal, use_tuple);
      clean_end = false;
      break;
    }

    ConnectionRequest request(stream, buffer, parser, timeouts);
    Response response = co_await router->handle(request);
    finish_response(response, parser.get().base());
    const bool body_finished = parser.is_done();
    const bool keep_alive = parser.get().keep_alive() && body_finished;
    response.keep_alive(keep_alive);
    stream.expires_after(timeouts.write);
    auto [write_error, written] = co_await http::async_write(stream, response, use_tuple);
    if (write_error) break;
    if (!keep_alive) {
      clean_end = body_finished;
      break;
    }
  }
  if (!clean_end && !slot->evicted) {
    co_await linger_and_close(stream);
  } else {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }
  slot->stream = nullptr;
  slots->release(slot);
}

}  // namespace

asio::awaitable<void> accept_connections(tcp::acceptor acceptor, std::shared_ptr<const Router> router,
                                         HttpTimeouts timeouts, size_t max_connections) {
  auto executor = acceptor.get_executor();
  auto slots = std::make_shared<ConnectionSlots>(max_connections);
  while (acceptor.is_open()) {
    // A named strand: GCC 12 destroys temporaries of a co_await expression twice.
    auto strand = asio::make_strand(executor);
    auto [error, socket] = co_await acceptor.async_accept(strand, use_tuple);
    if (error == asio::error::operation_aborted) co_return;
    if (error) {
      // Out of descriptors and the like: pause instead of spinning on the same failure.
      asio::steady_timer pause(executor, std::chrono::milliseconds(50));
      co_await pause.async_wait(use_tuple);
      continue;
    }
    beast::error_code ignored;
    auto connection_executor = socket.get_executor();
    auto slot = slots->admit(connection_executor);
    if (!slot) {
      socket.close(ignored);
      continue;
    }
    socket.set_option(tcp::no_delay(true), ignored);
    asio::co_spawn(connection_executor,
                   serve_connection(beast::tcp_stream(std::move(socket)), router, timeouts, slots, std::move(slot)),
                   asio::detached);
  }
}

}  // namespace tovrel::control
