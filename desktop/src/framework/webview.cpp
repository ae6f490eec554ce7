// Windows with a WebKitGTK webview, and the asset scheme of the application's own origin.
#include <fmt/core.h>
#include <libsoup/soup.h>

#include "framework/assets.hpp"
#include "framework/bridge.hpp"
#include "framework/detail.hpp"
#include "framework/outside_links.hpp"
#include "platform/files.hpp"
#include "platform/system_error.hpp"

namespace tovrel::framework {
namespace detail {
namespace {

// The request's path as sent, still percent-encoded: "tovrel://localhost/a%20b?x#y" -> "/a%20b".
std::string raw_request_path(std::string_view uri) {
  size_t start = uri.find("://");
  start = start == std::string_view::npos ? 0 : uri.find('/', start + 3);
  if (start == std::string_view::npos) return "/";
  const size_t end = uri.find_first_of("?#", start);
  return std::string(uri.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const AppState*>(data);
  const auto answer = serve_asset(state->context.assets, raw_request_path(webkit_uri_scheme_request_get_uri(request)));
  if (!answer) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, answer.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(answer->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer->mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer->mime_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", std::string(kAppOrigin).c_str());
  // Notes, mail and cells reach this page; only the client's own files may run in it.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              content_policy(state->context.assets, answer->key).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* state = static_cast<AppState*>(data);
  WebKitWebView* view = webkit_download_get_web_view(download);
  Window* owner = nullptr;
  for (auto& [label, window] : state->windows) {
    if (window->webview == view) owner = window.get();
  }
  if (owner == nullptr || !owner->download) return;
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : "";
  if (!owner->download(DownloadEvent::Requested, uri ? uri : "")) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer w) {
                     auto* window = static_cast<Window*>(w);
                     WebKitURIRequest* r = webkit_download_get_request(d);
                     const char* u = r ? webkit_uri_request_get_uri(r) : "";
                     window->download(DownloadEvent::Finished, u ? u : "");
                   }),
                   owner);
}

// The application's own page may capture (voice notes, screen recordings, meetings); whatever
// else the window shows may not. Other kinds of request keep WebKit's own answer.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  const char* uri = webkit_web_view_get_uri(view);
  if (is_app_origin(uri ? uri : "")) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// A press hides the page's tooltip, and it stays hidden until WebKit names another one. WebKit only
// asks again when the pointer moves, so a sheet that a click opens under a still pointer would
// otherwise keep the clicked element's tooltip over it.
gboolean hide_tooltip_on_press(GtkWidget* view, GdkEventButton*, gpointer) {
  gtk_widget_set_has_tooltip(view, FALSE);
  gtk_widget_trigger_tooltip_query(view);
  return FALSE;
}

}  // namespace

WebKitWebContext* web_context(const AppHandle& app) {
  AppState& state = app.internals();
  if (state.web_context) return state.web_context;

  // Website data (local storage, caches) persists in the application-data folder; without
  // one the session keeps it in memory only.
  WebKitWebsiteDataManager* data_manager;
  if (const auto folder = app.app_data_dir()) {
    const std::string data_dir = (*folder / "webview").string();
    const std::string cache_dir = (*folder / "webview-cache").string();
    // Local storage holds saved accounts and session tokens: the folders are the user's alone
    // before WebKit writes into them, and what an earlier run left open to others is narrowed.
    for (const auto& private_folder : {*folder, std::filesystem::path(data_dir), std::filesystem::path(cache_dir)}) {
      if (auto made = platform::create_private_folder(private_folder); !made) {
        fmt::print(stderr, "[webview] cannot make {} private: {}\n", private_folder.string(),
                   platform::system_error_text(made.error()));
      }
    }
    platform::make_tree_private(data_dir);
    platform::make_tree_private(cache_dir);
    data_manager = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                   cache_dir.c_str(), nullptr);
  } else {
    data_manager = webkit_website_data_manager_new_ephemeral();
  }
  state.web_context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager, nullptr));
  g_object_unref(data_manager);

  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(state.web_context, scheme.c_str(), serve_app_scheme, &state, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(state.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  g_signal_connect(state.web_context, "download-started", G_CALLBACK(on_download_started), &state);
  return state.web_context;
}

}  // namespace detail

std::expected<WindowBuilder, std::string> WindowBuilder::from_config(const AppHandle& app, const WindowConfig& entry) {
  if (app.internals().windows.contains(entry.label)) {
    return std::unexpected(fmt::format("a window with label `{}` already exists", entry.label));
  }
  if (entry.label.empty()) return std::unexpected("a window label must not be empty");
  return WindowBuilder(app, entry);
}

WindowBuilder& WindowBuilder::on_download(DownloadHandler handler) {
  download_ = std::move(handler);
  return *this;
}

std::expected<void, std::string> WindowBuilder::build() {
  detail::AppState& state = app_.internals();
  if (state.windows.contains(entry_.label)) {
    return std::unexpected(fmt::format("a window with label `{}` already exists", entry_.label));
  }
  auto window = std::make_unique<detail::Window>();
  window->label = entry_.label;
  window->download = std::move(download_);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  detail::install_bridge(app_, entry_.label, content);
  for (const auto& plugin : state.plugins) {
    for (const auto& source : plugin->page_scripts()) {
      WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
  }
  // WebKit's processes write local storage (saved accounts, session tokens) and caches with the
  // file mask they start with. They start between here and the first load, so new files are
  // the owner's alone until then; asking for website data starts the network process now.
  platform::OwnerOnlyNewFiles owner_only;
  window->webview = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", detail::web_context(app_),
                                                 "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(window->webview);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (!state.compositing) {
    state.compositing = compositing_for_this_machine();
    fmt::print(stderr, "{}\n", compositing_line(*state.compositing));
  }
  if (!state.compositing->accelerated) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  g_signal_connect(window->webview, "permission-request", G_CALLBACK(detail::on_permission_request), nullptr);
  g_signal_connect(window->webview, "button-press-event", G_CALLBACK(detail::hide_tooltip_on_press), nullptr);
  detail::route_outside_links(app_, window->webview);
  webkit_website_data_manager_fetch(
      webkit_web_view_get_website_data_manager(window->webview), WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, nullptr,
      +[](GObject* manager, GAsyncResult* result, gpointer) {
        GList* data = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
        g_list_free_full(data, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
      },
      nullptr);

  window->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window->window), entry_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window->window), entry_.width, entry_.height);
  const Icon& icon = state.context.default_window_icon;
  if (!icon.rgba.empty() && icon.rgba.size() == size_t{icon.width} * icon.height * 4) {
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                 static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window->window), pixbuf);
    g_object_unref(pixbuf);
  }
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->webview));

  g_signal_connect(window->window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                     auto* state = static_cast<detail::AppState*>(data);
                     bool any_open = false;
                     for (auto& [label, w] : state->windows) {
                       if (w->window == widget) {
                         w->window = nullptr;
                         w->webview = nullptr;
                       }
                       any_open = any_open || w->window != nullptr;
                     }
                     // Closing the last window ends the event loop and the program.
                     if (!any_open && gtk_main_level() > 0) gtk_main_quit();
                   }),
                   &state);

  webkit_web_view_load_uri(window->webview, window_address(entry_.url).c_str());
  gtk_widget_show_all(window->window);
  state.windows.emplace(entry_.label, std::move(window));
  return {};
}

}  // namespace tovrel::framework
