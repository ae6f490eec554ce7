#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tovrel::test {

// The desktop's default handler for web, mail and phone addresses, replaced by a script that
// records each address it is given. GIO reads the XDG folders once per process, so install() must
// run before anything else (a global test environment does); it also points XDG_CONFIG_HOME at a
// fresh folder.
class FakeDefaultHandler {
 public:
  static void install();
  static std::filesystem::path record();
  // The addresses opened so far, in order of arrival.
  static std::vector<std::string> opened();
  // The addresses opened, sorted, once `count` have come (or the timeout passed) and a short while
  // more has shown that no others follow. The handler runs as its own process for each address,
  // so they may come in any order.
  static std::vector<std::string> settled(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
};

// Installs the handler before the first test of the executable that registers it:
//   const auto* const handler = ::testing::AddGlobalTestEnvironment(new FakeDefaultHandlerFirst);
class FakeDefaultHandlerFirst : public ::testing::Environment {
 public:
  void SetUp() override { FakeDefaultHandler::install(); }
};

}  // namespace tovrel::test
