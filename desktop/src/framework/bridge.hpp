#pragma once
// The page bridge: how the page calls the host.
//
// The top frame of every page sees one frozen object, `window.__TOVREL_HOST__`, with one method:
//
//   window.__TOVREL_HOST__.invoke(name, args) -> Promise
//
// `name` is a command ("host_info", "plugin:window|set_theme"), `args` an object of JSON values
// (missing means {}). The promise resolves with the command's JSON result, or rejects with its
// error: for every host command that is the error text as a string. Frames never see the object.
//
// The object lives in the page's own script world; it hands each call to a second script in an
// isolated world, which the page cannot reach, as a DOM event with a string detail. That script
// adds the page's real address and posts the call to a script-message handler registered only for
// its world; the handler's reply travels back the same way. So the origin and the top-frame
// check rest on what the isolated world saw, never on what the page claims.
//
// Calls are handed to the application off the GTK main thread (the runtime's command threads), so a
// slow command never freezes the window; answers come back through the main loop.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "framework/app.hpp"

namespace tovrel::framework {

inline constexpr std::string_view kHostObjectName = "__TOVREL_HOST__";

namespace detail {

// The answer to the call `id` as the page reads it: "{id} 1{json}" for a result, "{id} 0{json}" for a
// rejection; the JSON is written exactly as nlohmann's compact dump with replacement characters.
std::string answer_text(std::string_view id, bool ok, const nlohmann::ordered_json& value);

// Adds the bridge's scripts and message handler to a window's content manager.
void install_bridge(const AppHandle& app, const std::string& window_label, WebKitUserContentManager* content);

}  // namespace detail
}  // namespace tovrel::framework
