#pragma once
// Our webview application framework: an application builder with plug-ins, managed state,
// a command handler and a setup hook; the GTK main loop on the main thread; windows with a
// WebKitGTK webview on the application's own origin.

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/config.hpp"
#include "framework/invoke.hpp"
#include "framework/runtime.hpp"

namespace tovrel::framework {

// The application's own origin: the custom scheme answered from the embedded asset table.
inline constexpr std::string_view kAppScheme = "tovrel";
inline constexpr std::string_view kAppOrigin = "tovrel://localhost";

class AppHandle;

class Plugin {
 public:
  virtual ~Plugin() = default;
  // The plug-in's name as the page calls it: "plugin:{name}|{command}".
  virtual std::string name() const = 0;
  // Scripts added to the top frame of every page before it loads.
  virtual std::vector<std::string> page_scripts() const { return {}; }
  virtual void setup(AppHandle&) {}
  // Answers one of the plug-in's commands; false when it has no such command.
  virtual bool invoke(std::string_view command, Invoke& call, AppHandle& app) = 0;
};

namespace detail {
struct AppState;
}

// A cheap, copyable handle on the running application; valid on any thread.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

  const Context& context() const;
  Runtime& runtime() const;

  // A value placed under managed state by the builder, or null.
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(find_state(typeid(T)));
  }

  // Runs work on the main thread (at once when called there).
  void post_to_main(std::function<void()> work) const;

  // The roaming application-data folder joined with the identifier. Not created here.
  std::expected<std::filesystem::path, std::string> app_data_dir() const;

  // Hands a call from the page to the plug-ins, the access control and the command handler.
  void dispatch(Invoke call) const;

  // Ends the event loop; the process then exits with the code.
  void exit(int code) const;
  // Starts a new copy of this program and exits.
  void restart() const;

  detail::AppState& internals() const { return *state_; }

 private:
  std::shared_ptr<void> find_state(std::type_index type) const;
  std::shared_ptr<detail::AppState> state_;
};

using SetupHook = std::function<std::expected<void, std::string>(AppHandle&)>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;

  Builder& plugin(std::unique_ptr<Plugin> plugin);

  // Places a value under managed state. Answers false, and keeps the first, when a value of
  // the same type is already managed.
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return manage_erased(typeid(T), std::static_pointer_cast<void>(std::move(value)));
  }

  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);

  // Builds the application from the context and runs the event loop until it ends.
  // Answers the exit code asked for by exit() (0 when the last window closed).
  std::expected<int, std::string> run(Context context);

 private:
  bool manage_erased(std::type_index type, std::shared_ptr<void> value);

  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::map<std::type_index, std::shared_ptr<void>> managed_;
  InvokeHandler handler_;
  SetupHook setup_;
};

enum class DownloadEvent { Requested, Finished };
// Answers whether a download may go on.
using DownloadHandler = std::function<bool(DownloadEvent event, std::string_view url)>;

class WindowBuilder {
 public:
  // Refuses an entry whose label is already taken or whose address cannot be loaded.
  static std::expected<WindowBuilder, std::string> from_config(const AppHandle& app, const WindowConfig& entry);

  WindowBuilder& on_download(DownloadHandler handler);
  std::expected<void, std::string> build();

 private:
  WindowBuilder(AppHandle app, WindowConfig entry) : app_(std::move(app)), entry_(std::move(entry)) {}
  AppHandle app_;
  WindowConfig entry_;
  DownloadHandler download_;
};

// "index.html" -> "tovrel://localhost/index.html"; absolute addresses stay as they are.
std::string window_address(std::string_view entry_url);

// True when the address belongs to the application's own origin (the embedded assets).
bool is_app_origin(std::string_view url);

}  // namespace tovrel::framework
