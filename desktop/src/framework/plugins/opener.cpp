#include <fmt/core.h>
#include <gio/gio.h>

#include <algorithm>
#include <expected>
#include <functional>

#include "framework/args.hpp"
#include "framework/plugins/plugins.hpp"

namespace tovrel::framework {
namespace {

// A plain left click on a link meant for a new window (target _blank, or Ctrl or Shift held) to a
// web, mail or phone address opens it outside; every other click is the page's.
constexpr const char* kLinkScript = R"js((() => {
  'use strict';
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    window.__TOVREL_HOST__.invoke('plugin:opener|open_url', { url: url.href })
      .catch((error) => console.error('[opener]', error));
  });
})();)js";

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(OpenerOptions options) : options_(std::move(options)) {}

  std::string name() const override { return "opener"; }

  std::vector<std::string> page_scripts() const override {
    if (!options_.open_links) return {};
    return {kLinkScript};
  }

  bool invoke(std::string_view command, Invoke& call, AppHandle& app) override {
    if (command != "open_url") return false;
    auto url = CallArgs(call, command).text("url");
    if (!url) {
      call.responder->reject_text(url.error());
      return true;
    }
    open(std::move(*url), app, [responder = call.responder](std::expected<void, std::string> opened) {
      if (opened) {
        responder->resolve(nullptr);
      } else {
        responder->reject_text(opened.error());
      }
    });
    return true;
  }

  bool open_outside(std::string_view url, AppHandle& app) override {
    if (!options_.open_links) return false;
    // The address came from a message's markup: it is never written into the diagnostic line.
    open(std::string(url), app, [](std::expected<void, std::string> opened) {
      if (!opened) fmt::print(stderr, "[opener] a link from a message was not opened\n");
    });
    return true;
  }

 private:
  // Opens the address when the scope allows it; `done` runs on the main thread, or at once when
  // the scope refuses.
  void open(std::string url, AppHandle& app, std::function<void(std::expected<void, std::string>)> done) const {
    const bool in_scope =
        std::ranges::any_of(options_.url_scope, [&](const std::string& pattern) { return glob_match(pattern, url); });
    if (!in_scope) {
      done(std::unexpected(fmt::format("Not allowed to open url {}", url)));
      return;
    }
    // GIO's default handler for the address's scheme; no shell is involved.
    app.post_to_main([url = std::move(url), done = std::move(done)] {
      GError* error = nullptr;
      if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        done({});
      } else {
        done(std::unexpected(fmt::format("Failed to open url: {}", error ? error->message : "unknown error")));
        if (error) g_error_free(error);
      }
    });
  }

  OpenerOptions options_;
};

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy matching with one backtrack point: the last "*" seen.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::unique_ptr<Plugin> opener_plugin(OpenerOptions options) {
  return std::make_unique<OpenerPlugin>(std::move(options));
}

}  // namespace tovrel::framework
