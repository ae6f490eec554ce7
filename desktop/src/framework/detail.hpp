#pragma once
// The framework's own state; only the framework's sources include this.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "framework/app.hpp"

namespace tovrel::framework::detail {

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* webview = nullptr;
  DownloadHandler download;
};

struct AppState {
  Context context;
  std::vector<std::unique_ptr<Plugin>> plugins;
  std::map<std::type_index, std::shared_ptr<void>> managed;
  InvokeHandler handler;
  std::unique_ptr<Runtime> runtime;

  // Main thread only.
  WebKitWebContext* web_context = nullptr;
  std::map<std::string, std::unique_ptr<Window>> windows;
  int exit_code = 0;
  bool quitting = false;
};

// Creates the shared web context (asset scheme, website data) on first use.
WebKitWebContext* web_context(const AppHandle& app);

}  // namespace tovrel::framework::detail
