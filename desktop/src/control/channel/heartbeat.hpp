#pragma once
// The control channel: once configured it tells the service that this machine is online with a
// heartbeat, at once and then a period after each attempt ends, for as long as the process runs.

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "control/channel/channel_config.hpp"
#include "control/log.hpp"
#include "framework/runtime.hpp"

namespace tovrel::control {

struct ChannelOptions {
  std::chrono::milliseconds period{std::chrono::seconds(60)};           // from the end of one attempt
  std::chrono::milliseconds request_timeout{std::chrono::seconds(30)};  // per attempt, redirects included
  LogSink log = log_to_stderr;
};

// At launch: reads the file once; a missing or invalid file ends the task after its line, a
// valid one starts a channel. Returns at once.
void start_channel(framework::Runtime& runtime, std::filesystem::path path, ChannelOptions options = {});

// Writes the file and, when that succeeded, starts one more channel with the configuration.
// Channels started earlier keep running.
std::expected<void, std::string> apply_channel_config(framework::Runtime& runtime, const std::filesystem::path& path,
                                                      const ChannelConfig& config, ChannelOptions options = {});

// Runs one channel as a task: "online", then the heartbeat loop; a failure ends it with "fatal".
void restart_channel(framework::Runtime& runtime, ChannelConfig config, ChannelOptions options = {});

// The heartbeat body: hostname and uptime, then the entries of heartbeat_fields (when it is an
// object) over them. Keys come out in ascending order when written.
nlohmann::json collect_machine_facts(const std::optional<nlohmann::json>& heartbeat_fields);

// "{server}/api/assets/{asset id, percent-encoded}/heartbeat".
std::string heartbeat_url(std::string_view server, std::string_view target_asset_id);

// "404 Not Found"; "599 <unknown status code>" for a code without a standard phrase.
std::string status_line(long status);

}  // namespace tovrel::control
