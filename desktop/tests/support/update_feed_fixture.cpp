/*
 * Prepares signed updates and serves them on loopback. SigningKey leaves key making and signing to
 * the minisign program and returns file contents as Base64; FeedServer answers each request from a
 * table of routes that the test may change while the server runs. Both process helpers spawn
 * without a shell and wait for the child to end.
 */
#include "support/update_feed_fixture.hpp"

#include <fcntl.h>
#include <fmt/core.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tovrel::test {

std::string base64(const std::string& bytes) {
  // The length counts a terminating zero, which the resize below cuts off: 3 bytes need 5 places
  // and leave 4 characters.
  std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);
  return text;
}

bool run_program(std::vector<std::string> args) {
  std::vector<char*> argv;
  // argv points into the strings of `args`, which must stay unchanged until the spawn is done.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A program that reads its standard input gets the end at once instead of waiting for someone to
  // type.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal counts as failure, just like a non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int run_self_as_child(const std::string& filter, const std::filesystem::path& output) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter_option = "--gtest_filter=" + filter;
  char* argv[] = {const_cast<char*>(self.c_str()), filter_option.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child;
  const int error = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  // The raw wait status, not the exit code: an exit with 1 gives 256 here, so callers need
  // WIFEXITED and WEXITSTATUS.
  return status;
}

// Only a reference to `dir` is kept, so the folder must outlive the key. -W makes a key without a
// password, so nothing has to be typed.
SigningKey::SigningKey(const TempDir& dir, std::string name) : dir_(dir), name_(std::move(name)) {
  created_ = run_program({"minisign", "-G", "-W", "-p", path(".pub"), "-s", path(".key")});
}

SigningKey::SigningKey(const TempDir& dir, std::string name, const std::filesystem::path& secret_key)
    : dir_(dir), name_(std::move(name)), secret_key_(secret_key), created_(true) {}

std::string SigningKey::public_key() const { return base64(read_file(path(".pub"))); }

// Each call overwrites the same data file and signature, so one key object must not sign from two
// threads at once. An empty answer means minisign failed.
std::string SigningKey::sign(const std::string& data, bool legacy, const std::string& trusted_comment) {
  const auto file = dir_.write(name_ + ".data", data);
  std::vector<std::string> args{
      "minisign", "-S",          "-s", secret_key_.empty() ? path(".key") : secret_key_.string(),
      "-m",       file.string(), "-t", trusted_comment};
  if (legacy) args.push_back("-l");
  if (!run_program(args)) return "";
  return base64(read_file(file.string() + ".minisig"));
}

std::string SigningKey::path(const char* extension) const { return (dir_ / (name_ + extension)).string(); }

void FeedServer::route(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

std::string FeedServer::answer(const std::string& head) {
  // The answer for a path without a route.
  Reply reply{404, ""};
  {
    // answer() runs on the server's thread while route() runs on the test's. The reply is copied
    // under the lock, so a later route() cannot change it while it is being formatted.
    std::lock_guard lock(mutex_);
    if (const auto found = routes_.find(request_target(head)); found != routes_.end()) reply = found->second;
  }
  return fmt::format("HTTP/1.1 {} Whatever\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", reply.status,
                     reply.body.size(), reply.body);
}

}  // namespace tovrel::test
