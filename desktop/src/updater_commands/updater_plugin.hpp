#pragma once
// The updater plug-in: "plugin:updater|check", "|download", "|install" and
// "|download_and_install", over the same update state as the host's update commands.

#include <memory>

#include "framework/app.hpp"

namespace tovrel {

std::unique_ptr<framework::Plugin> make_updater_plugin();

}  // namespace tovrel
