#pragma once
// The control interface: an HTTP/1.1 server on 127.0.0.1 for local automation tools, announced
// in control.connection.json.

#include <memory>

#include "control/bridge/bridge_config.hpp"
#include "control/bridge/http_server.hpp"
#include "control/log.hpp"
#include "control/operations.hpp"
#include "framework/runtime.hpp"

namespace tovrel::control {

struct BridgeOptions {
  std::shared_ptr<ControlOperations> operations = platform_operations();
  LogSink log = log_to_stderr;
  HttpTimeouts timeouts;
};

// Starts the server as a task on the runtime and returns at once. The task binds the port,
// writes the connection file (when a path is given), says where it listens and serves until the
// process ends; a port that cannot be bound ends the task with one "fatal" line.
void serve_bridge(framework::Runtime& runtime, BridgeConfig config, BridgeOptions options = {});

}  // namespace tovrel::control
