#include "control/bridge/serve_bridge.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "control/bridge/handlers.hpp"
#include "platform/system_error.hpp"

namespace tovrel::control {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::string system_error_text(const boost::system::error_code& error) {
  if (error.category() == boost::system::system_category()) return platform::system_error_text(error.value());
  return error.message();
}

std::expected<tcp::acceptor, std::string> bind_loopback(asio::io_context& io, uint16_t port) {
  tcp::acceptor acceptor(io);
  boost::system::error_code error;
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected(system_error_text(error));
  return acceptor;
}

void start(framework::Runtime& runtime, BridgeConfig config, BridgeOptions options) {
  auto acceptor = bind_loopback(runtime.io(), config.port);
  if (!acceptor) {
    options.log(fmt::format("[control bridge] fatal: {}", acceptor.error()));
    return;
  }
  boost::system::error_code error;
  const auto bound = acceptor->local_endpoint(error);
  if (error) {
    options.log(fmt::format("[control bridge] fatal: {}", system_error_text(error)));
    return;
  }
  const std::string bound_addr = fmt::format("{}:{}", bound.address().to_string(), bound.port());
  if (config.connection_path) {
    const ConnectionInfo info{fmt::format("http://127.0.0.1:{}", bound.port()), config.token,
                              static_cast<uint32_t>(::getpid()), bound_addr};
    if (auto written = write_connection_file(*config.connection_path, info)) {
      options.log(fmt::format("[control bridge] wrote {}", config.connection_path->string()));
    } else {
      options.log(fmt::format("[control bridge] could not write connection file: {}", written.error()));
    }
  }
  options.log(fmt::format("[control bridge] listening on http://{}", bound_addr));
  auto router = control_router(std::move(config.token), std::move(options.operations), runtime.blocking_pool());
  asio::co_spawn(runtime.io(), accept_connections(std::move(*acceptor), std::move(router), options.timeouts),
                 asio::detached);
}

}  // namespace

void serve_bridge(framework::Runtime& runtime, BridgeConfig config, BridgeOptions options) {
  runtime.spawn([&runtime, config = std::move(config), options = std::move(options)]() mutable {
    start(runtime, std::move(config), std::move(options));
  });
}

}  // namespace tovrel::control
