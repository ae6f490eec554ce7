/*
 * Refuses navigations aimed at the outside link target and offers the acceptable ones to the
 * plug-ins. A handler on the webview's policy signal leaves other requests to WebKit. The link's
 * address, the click and the page showing it are checked only after the refusal, so a failed check
 * opens nothing.
 */
#include "framework/outside_links.hpp"

#include "framework/detail.hpp"

namespace tovrel::framework::detail {
namespace {

// The schemes a link from data may open; a relative link resolves to the app's own scheme and a
// script link is never an address to open.
bool is_outside_address(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

bool shows_own_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // The added slash makes the origin match whole, not as the start of a longer host name.
  return uri && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Response decisions are of another type, so the navigation cast below would not fit them.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_navigation_action_get_frame_name(action);
  if (!target || std::string_view(target) != kOutsideLinkTarget) return FALSE;
  webkit_policy_decision_ignore(decision);

  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action) || !uri || !is_outside_address(uri) ||
      !shows_own_origin(view)) {
    return TRUE;
  }
  AppHandle& app = *static_cast<AppHandle*>(data);
  // Plug-ins are asked in order until one accepts.
  for (const auto& plugin : app.internals().plugins) {
    if (plugin->open_outside(uri, app)) break;
  }
  return TRUE;
}

}  // namespace

void route_outside_links(const AppHandle& app, WebKitWebView* view) {
  // The handler owns its AppHandle copy, deleted when the signal is disconnected.
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(on_decide_policy), new AppHandle(app),
      [](gpointer data, GClosure*) { delete static_cast<AppHandle*>(data); }, GConnectFlags{});
}

}  // namespace tovrel::framework::detail
