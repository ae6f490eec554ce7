// The compositing choice, and the OpenGL probe it reads from.
#include "framework/compositing.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fmt/core.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace tovrel::framework {
namespace {

// Each byte goes through unsigned char because std::tolower is undefined for negative values,
// which a plain char can hold for bytes outside ASCII.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Mesa's CPU renderers; "Software Rasterizer" is how the oldest of them names itself.
bool is_software_rasteriser(std::string_view renderer) {
  // Searches for the word anywhere in the lowered name, since a driver may add details around it:
  // "LLVMpipe (256 bits)" still matches "llvmpipe".
  const std::string name = lowered(renderer);
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::ranges::any_of(kSoftware, [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

// The display WebKit's compositor would draw to: the one GTK opened.
EGLDisplay egl_display() {
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_X11
  // GTK can be built with both backends, so the type of the open display decides at run time. With
  // no display open, both tests fail and EGL's default display is used.
  if (display != nullptr && GDK_IS_X11_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(display), nullptr);
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display))
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(display), nullptr);
#endif
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

// A recognised forced value returns before the probe is called, so no EGL work is done. Otherwise
// a failed probe or a software renderer turns acceleration off, and any other name leaves it on.
CompositingChoice choose_compositing(std::optional<std::string_view> forced, const RendererProbe& probe) {
  std::string ignored;
  if (forced) {
    const std::string value = lowered(*forced);
    if (value == "software") return {false, fmt::format("{}=software", kCompositingVariable)};
    if (value == "hardware") return {true, fmt::format("{}=hardware", kCompositingVariable)};
    // Kept as a suffix for whichever reason the probe leads to: "fast" gives ";
    // TOVREL_COMPOSITING=fast is neither software nor hardware and is ignored". A variable that is
    // set but empty ends up here too, while an unset one adds nothing.
    ignored = fmt::format("; {}={} is neither software nor hardware and is ignored", kCompositingVariable, *forced);
  }
  const auto renderer = probe();
  if (!renderer) return {false, fmt::format("no OpenGL: {}{}", renderer.error(), ignored)};
  if (is_software_rasteriser(*renderer))
    return {false, fmt::format("the OpenGL renderer \"{}\" is a software rasteriser{}", *renderer, ignored)};
  return {true, fmt::format("the OpenGL renderer is \"{}\"{}", *renderer, ignored)};
}

CompositingChoice compositing_for_this_machine() {
  const char* forced = std::getenv(std::string(kCompositingVariable).c_str());
  return choose_compositing(forced ? std::optional<std::string_view>(forced) : std::nullopt, opengl_renderer);
}

std::string compositing_line(const CompositingChoice& choice) {
  return fmt::format("[webview] compositing {}: {}",
                     choice.accelerated ? "as WebKit chooses (accelerated)" : "without acceleration", choice.reason);
}

// Builds a throwaway context on a tiny offscreen surface, because glGetString answers only while a
// context is current. Failures before the context exists return at once; after that, control runs
// down to the cleanup at the end.
std::expected<std::string, std::string> opengl_renderer() {
  EGLDisplay display = egl_display();
  if (display == EGL_NO_DISPLAY) return std::unexpected("no EGL display");
  // The display stays initialised: WebKit's own use of the same display would end with a
  // terminate here.
  if (!eglInitialize(display, nullptr, nullptr)) return std::unexpected("EGL could not be initialised");
  // eglCreateContext makes a context for the API bound to the calling thread, so the binding comes
  // first.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return std::unexpected("EGL offers no OpenGL ES");
  const EGLint config_wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // The call can succeed with no matching configuration, so the count is checked as well.
  if (!eglChooseConfig(display, config_wanted, &config, 1, &configs) || configs < 1)
    return std::unexpected("no EGL configuration for OpenGL ES 2");
  const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_wanted);
  if (context == EGL_NO_CONTEXT) return std::unexpected("no OpenGL ES 2 context");
  const EGLint surface_size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_size);

  // This error stands if the surface is missing or cannot be made current; both cases still reach
  // the cleanup below.
  std::expected<std::string, std::string> result = std::unexpected("the OpenGL ES context could not be made current");
  if (surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kRenderer = 0x1F01;  // GL_RENDERER
    auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(kRenderer) : nullptr;
    if (name != nullptr) {
      // Copies the name while the context is alive, since the returned text belongs to OpenGL.
      result = std::string(reinterpret_cast<const char*>(name));
    } else {
      result = std::unexpected("the OpenGL ES context names no renderer");
    }
    // Released before being destroyed: EGL puts off destroying a context or surface that is still
    // current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  eglDestroyContext(display, context);
  return result;
}

}  // namespace tovrel::framework
