#pragma once
// host_exec: one shell command in a folder inside the profile folder, with no input, under a
// time-out, its two output streams captured up to a fixed size.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process.hpp"

namespace tovrel::host_tools {

inline constexpr uint64_t kDefaultExecTimeoutMs = 60000;
inline constexpr uint64_t kMaxExecTimeoutMs = 300000;
inline constexpr size_t kOutputCap = 200000;

struct ExecInput {
  std::string command;
  std::optional<std::string> workdir;
  std::optional<uint64_t> timeout;  // milliseconds
};

struct ExecOutput {
  std::string stdout_text;
  std::string stderr_text;
  int32_t exit_code = 0;
  bool truncated = false;
  bool timed_out = false;
};

std::expected<ExecInput, std::string> decode_exec_input(const nlohmann::json& input);
// `app_data` is this program's own data folder, which the working folder may not be.
std::expected<ExecOutput, std::string> host_exec(const ExecInput& input, const std::filesystem::path& app_data);
nlohmann::ordered_json to_json(const ExecOutput& output);

struct PipeOutput {
  std::string text;  // the first kOutputCap bytes, as UTF-8 with U+FFFD for what is not
  bool truncated = false;
};

// Reads one output pipe to its end (or until `stop` is raised) and closes it.
PipeOutput read_pipe_capped(platform::FileHandle pipe, const platform::StopSignal& stop);

}  // namespace tovrel::host_tools
