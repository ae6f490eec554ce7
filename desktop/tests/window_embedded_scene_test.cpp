// The scene page in the real window against dev-service: a signed-in start on the demo workspace's
// scene draws the scene's cells as tiles the window lays out and shows.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/app_config.hpp"
#include "app/run.hpp"
#include "framework/detail.hpp"
#include "support/dev_service.hpp"
#include "support/window_harness.hpp"

const tovrel::framework::AssetTable& tovrel_embedded_assets();

namespace tovrel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(EmbeddedSceneWindow, TheDemoScenesPageShowsItsCellsAsTiles) {
  test::OwnAppData app_data;
  test::DevService service;
  ASSERT_TRUE(service.ready()) << "dev-service did not start";
  test::run_window_app(
      application_builder(std::make_shared<PendingUpdate>()), generated_context(tovrel_embedded_assets()),
      [&](framework::AppHandle& app) {
        const std::string token = service.post("/__test/token", json::object())["token"];
        ASSERT_TRUE(test::open_signed_in(app, service.base(), token, "acme/launch-plan"));
        ASSERT_TRUE(test::wait_for_js(app, "document.querySelector('h1')?.textContent === 'Launch plan'", 60s));

        // The scene's cells each get a tile inside the window's width, laid out with a real size: a
        // note, a table and a note on a layer of its own.
        const char* shown = R"((() => {
          const seen = (id) => {
            const tile = document.querySelector(`.scene-pane [data-cell-slot="${id}"]`);
            const box = tile?.getBoundingClientRect();
            return !!box && box.width > 40 && box.height > 40 && box.left >= 0 && box.right <= window.innerWidth;
          };
          return ['ast_brief', 'ast_milestones', 'ast_mood'].every(seen);
        })())";
        const bool drawn = test::wait_for_js(app, shown, 30s);
        const auto tiles = test::eval_js(app,
                                         "return [...document.querySelectorAll('.scene-pane "
                                         "[data-cell-slot]')].map((tile) => tile.dataset.cellSlot);");
        ASSERT_TRUE(drawn) << "the scene's cells were not drawn as tiles: " << tiles.value_or(tiles.error());
        const auto brief = test::eval_js(
            app,
            "return document.querySelector('[data-cell-slot=\"ast_brief\"] .wt-note-title')?.textContent ?? null;");
        ASSERT_TRUE(brief.has_value()) << brief.error();
        EXPECT_EQ(json::parse(*brief), "Launch brief");
      },
      120s);
}

}  // namespace
}  // namespace tovrel
