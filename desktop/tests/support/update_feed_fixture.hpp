#pragma once
// Update fixtures: minisign keys made (or read) by the minisign program itself, and the update
// feed with its packages on loopback.

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.hpp"
#include "support/temp_dir.hpp"

namespace tovrel::test {

std::string base64(const std::string& bytes);

// Runs a program to its end with no shell in between; answers whether it exited with 0.
bool run_program(std::vector<std::string> args);

// Runs this test binary again with only the tests `filter` names (the application being
// updated, which must exit before its new version starts); its standard output goes to
// `output`. Answers the wait status, or -1 when it could not start.
int run_self_as_child(const std::string& filter, const std::filesystem::path& output);

// A minisign key pair in a temporary folder, or the committed secret key given by path.
class SigningKey {
 public:
  SigningKey(const TempDir& dir, std::string name);
  SigningKey(const TempDir& dir, std::string name, const std::filesystem::path& secret_key);

  bool created() const { return created_; }
  // The configuration form of the public key: Base64 of the key file's text.
  std::string public_key() const;
  // The feed form of a signature: Base64 of the signature file's text.
  std::string sign(const std::string& data, bool legacy = false, const std::string& trusted_comment = "tovrel test");

 private:
  std::string path(const char* extension) const;
  const TempDir& dir_;
  std::string name_;
  std::filesystem::path secret_key_;
  bool created_ = false;
};

// The update feed and its packages on loopback: each path answers a fixed status and body.
class FeedServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
  };

  std::string url(std::string_view path = "") const { return server_.url(path); }
  std::vector<std::string> requests() { return server_.requests(); }
  void route(const std::string& path, Reply reply);

 private:
  std::string answer(const std::string& head);

  std::mutex mutex_;
  std::map<std::string, Reply> routes_;
  LoopbackServer server_{[this](const std::string& head) { return answer(head); }};
};

}  // namespace tovrel::test
