#include "framework/bridge.hpp"

#include <fmt/core.h>

#include <memory>

#include "framework/detail.hpp"

namespace tovrel::framework::detail {
namespace {

using nlohmann::json;

constexpr const char* kWorld = "tovrel-bridge";
constexpr const char* kHandler = "tovrelBridge";

// The page's world. A call is "{id} {json}"; an answer is "{id} {json of {ok, value}}".
constexpr const char* kPageScript = R"js((() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__TOVREL_HOST__')) return;
  const pending = new Map();
  let nextId = 1;
  window.addEventListener('tovrel-bridge:answer', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const space = detail.indexOf(' ');
    const id = Number(detail.slice(0, space));
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    let reply;
    try {
      reply = JSON.parse(detail.slice(space + 1));
    } catch (error) {
      call.reject(String(error));
      return;
    }
    (reply.ok ? call.resolve : call.reject)(reply.value);
  });
  const invoke = (name, args) => new Promise((resolve, reject) => {
    if (typeof name !== 'string') {
      reject('the command name must be a string');
      return;
    }
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    let text;
    try {
      text = JSON.stringify({ name, args: bytes || args == null ? {} : args, bytes });
    } catch (error) {
      reject(String(error && error.message ? error.message : error));
      return;
    }
    const id = nextId++;
    pending.set(id, { resolve, reject });
    window.dispatchEvent(new CustomEvent('tovrel-bridge:call', { detail: id + ' ' + text }));
  });
  Object.defineProperty(window, '__TOVREL_HOST__', {
    value: Object.freeze({ invoke }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();)js";

// The isolated world: adds the address it sees itself and posts the call to the host.
constexpr const char* kWorldScript = R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tovrelBridge;
  window.addEventListener('tovrel-bridge:call', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const space = detail.indexOf(' ');
    if (space < 0) return;
    const id = detail.slice(0, space);
    const answer = (reply) =>
      window.dispatchEvent(new CustomEvent('tovrel-bridge:answer', { detail: id + ' ' + reply }));
    handler.postMessage(location.href + '\n' + detail.slice(space + 1)).then(answer, (error) =>
      answer(JSON.stringify({ ok: false, value: String(error && error.message ? error.message : error) })));
  });
})();)js";

// Lives as long as the window's content manager.
struct BridgeTarget {
  AppHandle app;
  std::string window_label;
};

// A reply that WebKit waits for. Its objects belong to the main thread, also when the last
// reference goes away on another one.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    struct Held {
      WebKitScriptMessageReply* reply;
      JSCContext* context;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* held = static_cast<Held*>(data);
          webkit_script_message_reply_unref(held->reply);
          g_object_unref(held->context);
          return G_SOURCE_REMOVE;
        },
        new Held{reply_, context_}, [](gpointer data) { delete static_cast<Held*>(data); });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Main thread only.
  void send(const std::string& text) {
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::string reply_text(bool ok, const nlohmann::ordered_json& value) {
  return nlohmann::ordered_json{{"ok", ok}, {"value", value}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* target = static_cast<const BridgeTarget*>(data);
  const AppHandle& app = target->app;

  char* raw = jsc_value_to_string(message);
  const std::string text = raw ? raw : "";
  g_free(raw);
  const size_t newline = text.find('\n');
  json parsed = newline == std::string::npos ? json() : json::parse(text.substr(newline + 1), nullptr, false);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  if (!parsed.is_object() || !parsed["name"].is_string()) {
    pending->send(reply_text(false, "malformed call"));
    return TRUE;
  }

  Invoke call{.command = parsed["name"].get<std::string>(),
              .args = std::move(parsed["args"]),
              .bytes_payload = parsed["bytes"].is_boolean() && parsed["bytes"].get<bool>(),
              .origin = InvokeOrigin{.window_label = target->window_label,
                                     .url = text.substr(0, newline),
                                     // The isolated world's script is injected into the top frame only.
                                     .top_frame = true},
              .responder = std::make_shared<Responder>([app, pending](bool ok, nlohmann::ordered_json value) {
                app.post_to_main([pending, answer = reply_text(ok, value)] { pending->send(answer); });
              })};
  app.runtime().spawn_blocking([app, call = std::move(call)]() mutable {
    const auto responder = call.responder;
    try {
      app.dispatch(std::move(call));
    } catch (const std::exception& error) {
      responder->reject_text(error.what());
    }
  });
  return TRUE;
}

void add_script(WebKitUserContentManager* content, const char* source, const char* world) {
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_bridge(const AppHandle& app, const std::string& window_label, WebKitUserContentManager* content) {
  add_script(content, kPageScript, nullptr);
  add_script(content, kWorldScript, kWorld);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, kWorld);
  const std::string signal = fmt::format("script-message-with-reply-received::{}", kHandler);
  g_signal_connect_data(
      content, signal.c_str(), G_CALLBACK(on_call), new BridgeTarget{app, window_label},
      [](gpointer data, GClosure*) { delete static_cast<BridgeTarget*>(data); }, GConnectFlags{});
}

}  // namespace tovrel::framework::detail
