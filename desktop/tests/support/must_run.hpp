#pragma once
// Tests that depend on something a machine may lack (a browser, a display, a build setting, an
// unprivileged user).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

// On a developer's machine a missing prerequisite skips the test; in CI (CI is set) every test
// must run, so the same gap fails it instead of passing quietly.
#define TOVREL_SKIP_OUTSIDE_CI(reason)                                     \
  do {                                                                     \
    if (std::getenv("CI") != nullptr) {                                    \
      GTEST_FAIL() << (reason) << " (CI is set: this test must run here)"; \
    } else {                                                               \
      GTEST_SKIP() << (reason);                                            \
    }                                                                      \
  } while (false)

namespace tovrel::test {

// Runs `body` as a user without privileges and answers its text: in this process when it is not
// root, else in a forked child that drops to "nobody" first (root passes every permission
// check, so a refusal by permission cannot be seen as root). A child that cannot drop answers
// "!cannot drop privileges: ...". Call only while this process runs no other threads.
std::string run_unprivileged(const std::function<std::string()>& body);

}  // namespace tovrel::test
