#pragma once
// A PulseAudio server of the test's own, for window tests that need a real capture source: its
// own runtime folder, a silent sink, and a 440 Hz sine source as the default microphone. The
// server is ended by its pid when the object goes.

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace tovrel::test {

class SoundServer {
 public:
  SoundServer();
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool ready() const { return ready_; }
  // Why it is not ready: the server's own words, or that it could not be started at all.
  const std::string& failure() const { return failure_; }
  // The address clients take in PULSE_SERVER.
  std::string address() const { return "unix:" + socket_; }
  // The lines of `pactl list short <what>` against this server ("source-outputs", "sources").
  std::vector<std::string> list(const std::string& what) const;

 private:
  TempDir dir_;
  std::string socket_;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string failure_;
};

}  // namespace tovrel::test
