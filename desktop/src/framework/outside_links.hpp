#pragma once
// Links the page sends outside the app by aiming them at a window name that no frame carries.
//
// The page's message frames run no script, and WebKit runs no listener the page adds to such a
// frame, so a click there can only be seen here: as a request for a new window of that name. The
// window refuses every such request, so nothing ever navigates to it; a user's click on a web or
// mail link in a page of the application's own origin goes to the plug-ins' open_outside.

#include <webkit2/webkit2.h>

#include <string_view>

#include "framework/app.hpp"

namespace tovrel::framework {

inline constexpr std::string_view kOutsideLinkTarget = "tovrel-outside-link";

namespace detail {

// Watches the webview's navigation requests for the outside target.
void route_outside_links(const AppHandle& app, WebKitWebView* view);

}  // namespace detail
}  // namespace tovrel::framework
