// The webview composites without acceleration where OpenGL is missing or emulated on the CPU, and
// keeps WebKit's default on a real GPU; the variable forces either road without a probe.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "framework/compositing.hpp"

namespace tovrel {
namespace {

using framework::choose_compositing;

// Each row gives the forced value and what the probe would report, and checks the road, whether
// the probe ran and part of the reason.
TEST(Compositing, ChoosesFromTheRendererUnlessForced) {
  // An empty `forced` means that the variable is not set. `renderer` is either the renderer's name
  // or the error that kept OpenGL from starting.
  struct Case {
    const char* name;
    std::optional<std::string_view> forced;
    std::expected<std::string, std::string> renderer;
    bool accelerated;
    bool probed;
    const char* reason_holds;
  };
  // The two forced rows that name a known road in lower case pair it with a renderer that would
  // lead to the other one, so they pass only if the forced value wins. An unknown value leaves the
  // choice to the probe, but the reason still mentions it.
  const Case cases[] = {
      {"llvmpipe", std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", false, true, "software rasteriser"},
      {"softpipe", std::nullopt, "softpipe", false, true, "software rasteriser"},
      {"swrast by name", std::nullopt, "Mesa swrast", false, true, "software rasteriser"},
      {"old software rasterizer", std::nullopt, "Software Rasterizer", false, true, "software rasteriser"},
      {"no OpenGL", std::nullopt, std::unexpected("no EGL display"), false, true, "no OpenGL: no EGL display"},
      {"a GPU", std::nullopt, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true, true, "Intel"},
      {"another GPU", std::nullopt, "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true, "NVIDIA"},
      {"forced software on a GPU", "software", "AMD Radeon RX 6600 (radeonsi)", false, false, "=software"},
      {"forced hardware on llvmpipe", "hardware", "llvmpipe (LLVM 15.0.6, 256 bits)", true, false, "=hardware"},
      {"forced in capitals", "SOFTWARE", "AMD Radeon RX 6600 (radeonsi)", false, false, "=software"},
      {"an unknown value is ignored (GPU)", "fast", "AMD Radeon RX 6600 (radeonsi)", true, true, "=fast is neither"},
      {"an unknown value is ignored (llvmpipe)", "", "llvmpipe (LLVM 15.0.6)", false, true, "is neither"},
  };
  for (const auto& c : cases) {
    bool probed = false;
    // The probe is handed over as a callable so that it runs only when needed. This one notes that
    // it was called, which must not happen when a known value is forced.
    const auto choice = choose_compositing(c.forced, [&] {
      probed = true;
      return c.renderer;
    });
    EXPECT_EQ(choice.accelerated, c.accelerated) << c.name;
    EXPECT_EQ(probed, c.probed) << c.name;
    EXPECT_NE(choice.reason.find(c.reason_holds), std::string::npos) << c.name << ": " << choice.reason;
    // The log line names the road taken in its own words, then the reason.
    const std::string road = c.accelerated ? "as WebKit chooses (accelerated)" : "without acceleration";
    const auto line = framework::compositing_line(choice);
    EXPECT_EQ(line, "[webview] compositing " + road + ": " + choice.reason) << c.name;
    // Renderer names and errors flow into this text, and the result must stay one log line.
    EXPECT_EQ(line.find('\n'), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace tovrel
