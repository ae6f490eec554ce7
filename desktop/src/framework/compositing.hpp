#pragma once
// How the webview composites its layers, chosen from the machine the window runs on. OpenGL
// emulated on the CPU composites slower than WebKit drawing the page without it, so a software
// rasteriser (or no OpenGL at all) turns accelerated compositing off; a real GPU keeps WebKit's
// own default.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::framework {

// The variable a person sets when their driver misbehaves: "software" or "hardware".
inline constexpr std::string_view kCompositingVariable = "TOVREL_COMPOSITING";

struct CompositingChoice {
  bool accelerated;  // false: the webview draws without accelerated compositing
  std::string reason;
};

using RendererProbe = std::function<std::expected<std::string, std::string>()>;

// `forced` is the variable's value when set; `renderer` answers the OpenGL renderer's name, or why
// none could be read, and is asked only when `forced` names no road. A value of the variable that
// names neither road is ignored, and the reason says so.
CompositingChoice choose_compositing(std::optional<std::string_view> forced, const RendererProbe& renderer);

// The choice for this process: the variable from the environment, the probe below.
CompositingChoice compositing_for_this_machine();

// The renderer's name of an OpenGL ES context on the default display, or why there is none.
// Needs GTK initialised; main thread.
std::expected<std::string, std::string> opengl_renderer();

// The line the host logs for `choice`.
std::string compositing_line(const CompositingChoice& choice);

}  // namespace tovrel::framework
