// The floor under the page bridge's figures: a bare WebKitGTK window, no framework, whose page calls
// a script-message handler with reply in its own world; the handler reads the call as JSON and
// answers at once on the main thread. It runs the same measures as bridge_bench. Needs a display
// (bench.sh uses Xvfb) and the path of a file of 4 MiB for the answer measure.
#include <fmt/core.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge_measure.hpp"

namespace {

// State shared by main and the two callbacks, which reach it through their gpointer argument. It
// sits on main's stack, so it must outlive gtk_main, and since the callbacks run inside that loop
// on the main thread it needs no lock.
struct Floor {
  std::string answer_path;
  std::string answer_content;
  std::string script;
  int exit_code = 1;
};

// Builds the reply as {"ok", "value"}. The call function that main hands to the script returns
// value when ok is true and throws it when ok is false.
std::string answer_for(const Floor& floor, const std::string& message) {
  // With the last argument false a malformed message gives a discarded value instead of an
  // exception. It is not an object, so name stays empty and the refusal branch answers.
  const auto call = nlohmann::json::parse(message, nullptr, false);
  const std::string name = call.is_object() && call["name"].is_string() ? call["name"].get<std::string>() : "";
  nlohmann::ordered_json reply;
  if (name == "update_auto_install") {
    reply = {{"ok", true}, {"value", false}};
  } else if (name == "host_read_file") {
    // The script compares content.length with kAnswerBytes, and JavaScript counts UTF-16 units,
    // not bytes. The file should therefore be plain ASCII: a two-byte character would count as one
    // unit and end the run with "short answer".
    reply = {{"ok", true},
             {"value",
              {{"path", floor.answer_path},
               {"content", floor.answer_content},
               {"encoding", "utf8"},
               {"mime_type", "text/plain"},
               {"size_bytes", floor.answer_content.size()},
               {"truncated", false}}}};
  } else {
    // The script calls 'nope' and compares the refusal with "Command nope not found", so this
    // wording must stay exactly as it is.
    reply = {{"ok", false}, {"value", fmt::format("Command {} not found", name)}};
  }
  return reply.dump();
}

// Replies before it returns, so no reply object has to be kept alive. TRUE tells WebKit that the
// message was handled.
gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  char* text = jsc_value_to_string(message);
  const std::string answer = answer_for(*static_cast<Floor*>(data), text ? text : "");
  g_free(text);
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

// Runs once the script's promise settles. A script that threw gives a null value and an error,
// which becomes exit code 1; quitting the loop lets main return.
void measured(GObject* source, GAsyncResult* result, gpointer data) {
  auto* floor = static_cast<Floor*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  floor->exit_code = tovrel::bench::print_bridge_figures(value, error ? error->message : "script failed") ? 0 : 1;
  if (error) g_error_free(error);
  if (value) g_object_unref(value);
  gtk_main_quit();
}

void loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // The signal fires for each stage of a load, and only the finished stage may start the script.
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* floor = static_cast<Floor*>(data);
  webkit_web_view_call_async_javascript_function(view, floor->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 measured, floor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: bridge_floor_bench <file of 4 MiB>\n");
    return 2;
  }
  Floor floor;
  floor.answer_path = argv[1];
  std::ifstream file(floor.answer_path, std::ios::binary);
  floor.answer_content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as empty, so it is turned away here too.
  if (floor.answer_content.size() != tovrel::bench::kAnswerBytes) {
    fmt::print("the answer file must hold {} bytes\n", tovrel::bench::kAnswerBytes);
    return 1;
  }
  floor.script = tovrel::bench::bridge_measure_script(
      "(name, args) => window.webkit.messageHandlers.floor.postMessage(JSON.stringify({name, args}))"
      ".then((text) => { const reply = JSON.parse(text); if (!reply.ok) throw reply.value; return reply.value; })",
      nlohmann::json(floor.answer_path).dump());
  if (!gtk_init_check(nullptr, nullptr)) {
    fmt::print("no display\n");
    return 1;
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The name "floor" must agree here, in the signal's detail and in messageHandlers.floor in the
  // script. The null world is the page's default one, where loaded also runs the script.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_call), &floor);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  // The view holds its own reference, so the one from the constructor can go.
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(loaded), &floor);
  webkit_web_view_load_html(view, "<!doctype html><title>floor</title>", "http://floor.invalid/");
  gtk_widget_show_all(window);
  gtk_main();
  gtk_widget_destroy(window);
  return floor.exit_code;
}
