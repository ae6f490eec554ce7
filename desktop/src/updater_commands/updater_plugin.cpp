/*
 * Connects the page's updater commands to update_check(), update_download() and update_install()
 * and sends their results back through the call's responder. invoke() picks the work by command
 * name. Checks and downloads go to a blocking task that takes over the call, so their answer comes
 * later from that task, while a plain install runs at once on the calling thread.
 */
#include "updater_commands/updater_plugin.hpp"

#include <nlohmann/json.hpp>

#include "updater_commands/update_commands.hpp"

namespace tovrel {
namespace {

using framework::AppHandle;
using framework::Invoke;
using nlohmann::json;

template <class T>
void answer(Invoke& call, const std::expected<T, std::string>& result) {
  if (!result) {
    call.responder->reject_text(result.error());
  } else if constexpr (std::is_same_v<T, std::optional<UpdateInfo>>) {
    // An empty optional is answered as JSON null, so the page can tell "no newer version" from a
    // failed check, which is rejected above.
    call.responder->resolve(*result ? json(**result) : json(nullptr));
  } else {
    call.responder->resolve(json(*result));
  }
}

// An install that succeeds ends the process; only its failure is answered.
void answer_install(Invoke& call, AppHandle& app) {
  if (auto installed = update_install(app); !installed) call.responder->reject_text(installed.error());
}

class UpdaterPlugin final : public framework::Plugin {
 public:
  std::string name() const override { return "updater"; }

  bool invoke(std::string_view command, Invoke& call, AppHandle& app) override {
    if (command == "check") {
      app.runtime().spawn_blocking([call = std::move(call), app]() mutable { answer(call, update_check(app)); });
    } else if (command == "download") {
      app.runtime().spawn_blocking([call = std::move(call), app]() mutable { answer(call, update_download(app)); });
    } else if (command == "install") {
      answer_install(call, app);
    } else if (command == "download_and_install") {
      app.runtime().spawn_blocking([call = std::move(call), app]() mutable {
        if (auto downloaded = update_download(app); !downloaded) {
          call.responder->reject_text(downloaded.error());
        } else {
          answer_install(call, app);
        }
      });
    } else {
      // The call has not been moved at this point, so the caller still holds it whole.
      return false;
    }
    return true;
  }
};

}  // namespace

std::unique_ptr<framework::Plugin> make_updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

}  // namespace tovrel
