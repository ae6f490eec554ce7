import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const tile = (page: Page, name: string) => page.locator(".scene-pane [data-cell-slot]").filter({ hasText: name });

async function openCopyDeck(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/copy-deck");
  await expect(tile(page, "Press kit")).toBeVisible();
}

async function transferTo(page: Page, entry: "Copy to Scene" | "Move to Scene", target: RegExp) {
  await tile(page, "Press kit").getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: entry }).click();
  await page.getByRole("menuitem", { name: target }).click();
}

const transfers = async (request: APIRequestContext) =>
  (await requestLog(request)).filter((r) => r.method === "POST" && r.path === "/api/scenes/scn_copy/assets/ast_copy_press/transfer").map((r) => r.body);

test("Move to Scene takes the cell out of this scene and it is there in the other", async ({ page, request }) => {
  await openCopyDeck(page, request);
  await transferTo(page, "Move to Scene", /Launch plan$/);

  await expect(tile(page, "Press kit")).toHaveCount(0);
  // The tile leaves at once; the request may still be on its way.
  await expect.poll(() => transfers(request)).toEqual([{ target_scene_id: "scn_launch", mode: "move", include_view_config: true }]);
  await page.reload();
  // A note tile is titled by its text's first line.
  await expect(tile(page, "Work together, with agents that help.")).toBeVisible();
  await expect(tile(page, "Press kit")).toHaveCount(0);

  await page.goto("/acme/launch-plan");
  await expect(tile(page, "Press kit")).toBeVisible();
});

test("Copy to Scene leaves the cell here and puts a copy in the other scene", async ({ page, request }) => {
  await openCopyDeck(page, request);
  await transferTo(page, "Copy to Scene", /Website$/);

  await expect.poll(() => transfers(request)).toEqual([{ target_scene_id: "scn_website", mode: "copy", include_view_config: true }]);
  await expect(tile(page, "Press kit")).toBeVisible();
  await page.goto("/acme/website");
  await expect(tile(page, "Press kit")).toBeVisible();
});
