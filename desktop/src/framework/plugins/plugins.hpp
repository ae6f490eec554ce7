#pragma once
// The framework's plug-ins that the page uses: the window's appearance, opening addresses
// outside the app, and restarting or ending the process.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.hpp"

namespace tovrel::framework {

// "plugin:window|set_theme" {value: "light" | "dark" | null}. Part of the framework's core: the
// builder adds it to every application.
std::unique_ptr<Plugin> window_plugin();

struct OpenerOptions {
  // Sends links meant for a new window to the system's handler: the page script for the top
  // frame's own links, and the links a page aims at the outside target (outside_links.hpp).
  bool open_links = true;
  // Glob patterns ("https://*") of the addresses open_url may open; anything else is refused.
  std::vector<std::string> url_scope;
};

// "plugin:opener|open_url" {url}: opens the address with the system's default handler.
std::unique_ptr<Plugin> opener_plugin(OpenerOptions options);

// "plugin:process|restart" and "plugin:process|exit" {code}.
std::unique_ptr<Plugin> process_plugin();

// Matches text against a pattern in which "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace tovrel::framework
