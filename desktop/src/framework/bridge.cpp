#include "framework/bridge.hpp"

#include <fmt/core.h>

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_string.hpp"
#include "base/utf8.hpp"
#include "framework/detail.hpp"
#include "framework/json_reader.hpp"

namespace tovrel::framework::detail {
namespace {

using nlohmann::json;

constexpr const char* kWorld = "tovrel-bridge";
constexpr const char* kHandler = "tovrelBridge";

// The page's world. A call is "{id} {json of {name, args, bytes}}"; an answer is "{id} {1|0}{json}",
// 1 when the call succeeded, and the JSON is the result or the rejection's value.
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
    let value;
    try {
      value = JSON.parse(detail.slice(space + 2));
    } catch (error) {
      call.reject(String(error));
      return;
    }
    (detail[space + 1] === '1' ? call.resolve : call.reject)(value);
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

// The isolated world: puts the address it sees itself in front of the call and posts it to the host,
// whose reply is already the answer the page reads. The call's text is passed on whole: a large call
// is copied once, when WebKit serialises the message.
constexpr const char* kWorldScript = R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tovrelBridge;
  window.addEventListener('tovrel-bridge:call', (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const answer = (reply) => window.dispatchEvent(new CustomEvent('tovrel-bridge:answer', { detail: reply }));
    handler.postMessage(location.href + '\n' + detail).then(answer, (error) =>
      answer(detail.slice(0, detail.indexOf(' ')) + ' 0' +
        JSON.stringify(String(error && error.message ? error.message : error))));
  });
})();)js";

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

// Answers made on worker threads wait here for the main thread, which takes all that are ready at
// each visit: a burst of calls costs one main-loop wake-up per batch, not one per answer.
class AnswerQueue : public std::enable_shared_from_this<AnswerQueue> {
 public:
  explicit AnswerQueue(AppHandle app) : app_(std::move(app)) {}

  void push(std::shared_ptr<PendingReply> reply, std::string text) {
    {
      std::lock_guard lock(mutex_);
      ready_.emplace_back(std::move(reply), std::move(text));
      if (scheduled_) return;
      scheduled_ = true;
    }
    app_.post_to_main([queue = shared_from_this()] { queue->send_ready(); });
  }

 private:
  void send_ready() {
    std::vector<std::pair<std::shared_ptr<PendingReply>, std::string>> ready;
    {
      std::lock_guard lock(mutex_);
      ready.swap(ready_);
      scheduled_ = false;
    }
    for (auto& [reply, text] : ready) reply->send(text);
  }

  AppHandle app_;
  std::mutex mutex_;
  std::vector<std::pair<std::shared_ptr<PendingReply>, std::string>> ready_;
  bool scheduled_ = false;
};

// Lives as long as the window's content manager.
struct BridgeTarget {
  AppHandle app;
  std::string window_label;
  std::shared_ptr<AnswerQueue> answers;
};

// A JSON string as nlohmann's compact dump writes it.
void write_string(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) {
    append_json_string(out, text);
  } else {
    // Ill-formed text keeps the library's replacement characters.
    out += nlohmann::ordered_json(text).dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

void write_json(std::string& out, const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        write_string(out, key);
        out += ':';
        write_json(out, member);
      }
      out += '}';
      return;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        write_json(out, item);
      }
      out += ']';
      return;
    }
    case json::value_t::string:
      write_string(out, value.get_ref<const std::string&>());
      return;
    default:
      out += value.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace

std::string answer_text(std::string_view id, bool ok, const nlohmann::ordered_json& value) {
  std::string text;
  text.append(id).append(ok ? " 1" : " 0");
  write_json(text, value);
  return text;
}

namespace {

// Worker thread: reads the call "{address}\n{id} {json}" once and hands it to the application.
void serve_call(const BridgeTarget& target, std::string_view message, const std::shared_ptr<PendingReply>& reply) {
  const size_t newline = message.find('\n');
  const size_t space = newline == std::string_view::npos ? newline : message.find(' ', newline + 1);
  const std::string_view id =
      newline == std::string_view::npos ? std::string_view() : message.substr(newline + 1, space - newline - 1);
  json parsed = space == std::string_view::npos ? json() : read_json(message.substr(space + 1));
  if (!parsed.is_object() || !parsed["name"].is_string()) {
    target.answers->push(reply, answer_text(id, false, "malformed call"));
    return;
  }
  Invoke call{.command = parsed["name"].get<std::string>(),
              .args = std::move(parsed["args"]),
              .bytes_payload = parsed["bytes"].is_boolean() && parsed["bytes"].get<bool>(),
              .origin = InvokeOrigin{.window_label = target.window_label,
                                     .url = std::string(message.substr(0, newline)),
                                     // The isolated world's script is injected into the top frame only.
                                     .top_frame = true},
              .responder = std::make_shared<Responder>(
                  [answers = target.answers, reply, id = std::string(id)](bool ok, nlohmann::ordered_json value) {
                    answers->push(reply, answer_text(id, ok, value));
                  })};
  const auto responder = call.responder;
  try {
    target.app.dispatch(std::move(call));
  } catch (const std::exception& error) {
    responder->reject_text(error.what());
  }
}

// Main thread: takes the call's text out of JavaScript and leaves the rest to a worker, so a large
// call is read while the window goes on.
gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* target = static_cast<const BridgeTarget*>(data);
  std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(message), g_free);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  target->app.runtime().spawn_command(
      [target = *target, text = std::shared_ptr<char>(std::move(text)), pending = std::move(pending)] {
        serve_call(target, text ? std::string_view(text.get()) : std::string_view(), pending);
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
      content, signal.c_str(), G_CALLBACK(on_call),
      new BridgeTarget{app, window_label, std::make_shared<AnswerQueue>(app)},
      [](gpointer data, GClosure*) { delete static_cast<BridgeTarget*>(data); }, GConnectFlags{});
}

}  // namespace tovrel::framework::detail
