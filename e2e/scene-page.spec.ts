import { expect, test, type APIRequestContext, type Locator, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const tiles = (page: Page) => page.locator(".scene-pane [data-cell-slot]");
const zone = (page: Page, name: string) => page.locator(`.scene-pane section[data-layer-zone="${name}"]`);
const requestsTo = async (request: APIRequestContext, method: string, path: string): Promise<LoggedRequest[]> =>
  (await requestLog(request)).filter((r) => r.method === method && r.path === path);

async function signIn(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
}

async function waitForSceneStream(request: APIRequestContext) {
  await expect.poll(async () => ((await (await request.get("/__test/streams")).json()) as { scenes: number }).scenes).toBe(1);
}

test("a reload shows the cached tiles while the service is slow, then asks once for what changed since the cache", async ({ page, request }) => {
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  await expect(tiles(page).filter({ hasText: "Launch brief" })).toBeVisible();
  await expect.poll(() => page.evaluate(() => localStorage.getItem("tovrel.scene.scn_launch"))).not.toBeNull();
  const cachedHead = await page.evaluate(() => (JSON.parse(localStorage.getItem("tovrel.scene.scn_launch")!) as { payload: { state_hash: string } }).payload.state_hash);

  // Hold the scene's fetch until the tiles have been seen without it.
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  await page.route("**/api/scenes/scn_launch/fetch?*", async (route) => {
    await held;
    await route.continue();
  });
  await request.delete("/__test/requests");
  await page.reload();
  await expect(page.locator('.scene-pane [data-cell-slot="ast_brief"]')).toBeVisible();
  await expect(page.locator('.scene-pane [data-cell-slot="ast_milestones"]')).toBeVisible();
  expect(await requestsTo(request, "GET", "/api/scenes/scn_launch/fetch")).toHaveLength(0);
  release();

  await expect.poll(async () => (await requestsTo(request, "GET", "/api/scenes/scn_launch/fetch")).length).toBe(1);
  const [fetch] = await requestsTo(request, "GET", "/api/scenes/scn_launch/fetch");
  expect(fetch.query.since).toBe(cachedHead);
});

test("note tiles show their text: the first line as the title and what follows beneath it", async ({ page, request }) => {
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  const brief = tiles(page).and(page.locator('[data-cell-slot="ast_brief"]')).locator(".wt-note");
  await expect(brief.locator(".wt-note-title")).toHaveText("Launch brief");
  await expect(brief.locator(".wt-note-flow")).toContainText("Ship the new site on Friday.");
  const check = tiles(page).and(page.locator('[data-cell-slot="ast_copy_check"]')).locator(".wt-note");
  await expect(check.locator(".wt-note-title")).toHaveText("Check the hero copy.");
  await expect(check.locator(".wt-note-flow")).toContainText("Check the pricing copy.");
});

test("pushed changes appear without a reload, and a burst of notices makes one fetch", async ({ page, request }) => {
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  await expect(tiles(page).filter({ hasText: "Launch brief" })).toBeVisible();
  await waitForSceneStream(request);
  await page.evaluate(() => ((window as unknown as { __noReload: boolean }).__noReload = true));

  await request.post("/__test/scene-change", {
    data: { sceneId: "scn_launch", upsert: [{ id: "ast_live", type: "tovrel/note", name: "Live note", view_config: { widget_size: 4, widget_rows: 1 } }] },
  });
  await expect(tiles(page).filter({ hasText: "Live note" })).toBeVisible();

  await request.delete("/__test/requests");
  for (let n = 1; n <= 5; n++)
    await request.post("/__test/scene-change", { data: { sceneId: "scn_launch", via: "notice", upsert: [{ id: "ast_brief", fields: { content: `# Brief take ${n}` } }] } });
  await expect(tiles(page).filter({ hasText: "Brief take 5" })).toBeVisible();
  await page.waitForTimeout(600);
  expect(await requestsTo(request, "GET", "/api/scenes/scn_launch/fetch")).toHaveLength(1);
  expect(await page.evaluate(() => (window as unknown as { __noReload?: boolean }).__noReload)).toBe(true);
});

async function pressN(page: Page, request: APIRequestContext) {
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  await expect(tiles(page).filter({ hasText: "Launch brief" })).toBeVisible();
  await page.locator("body").press("n");
  await expect(page.getByRole("dialog", { name: "Untitled note" })).toBeVisible();
}

test("n makes an untitled note and opens it; closing it while empty removes it", async ({ page, request }) => {
  await pressN(page, request);
  const [created] = await requestsTo(request, "POST", "/api/scenes/scn_launch/assets");
  expect(created.body).toMatchObject({ name: "Untitled note", type: "tovrel/note", view_config: { widget_size: 4, widget_rows: 1 }, metadata: { content: "" } });
  await expect(page).toHaveURL(/[?&]asset=ast_/);
  const id = new URL(page.url()).searchParams.get("asset")!;
  await expect(tiles(page).filter({ hasText: "Untitled note" })).toBeVisible();

  await page.getByRole("dialog", { name: "Untitled note" }).getByRole("button", { name: "Close" }).click();
  await expect(tiles(page).filter({ hasText: "Untitled note" })).toHaveCount(0);
  await expect.poll(async () => (await requestsTo(request, "DELETE", `/api/scenes/scn_launch/assets/${id}`)).length).toBe(1);

  // Closing a note that was not just made removes nothing, empty or not.
  await tiles(page).getByRole("button", { name: "Launch brief" }).click();
  await page.getByRole("dialog", { name: "Launch brief" }).getByRole("button", { name: "Close" }).click();
  await expect(tiles(page).filter({ hasText: "Launch brief" })).toBeVisible();
  expect((await requestLog(request)).filter((r) => r.method === "DELETE")).toHaveLength(1);
});

test("a just-made note that is typed into stays, and its tile and sheet follow the typing before anything is saved", async ({ page, request }) => {
  await pressN(page, request);
  const id = new URL(page.url()).searchParams.get("asset")!;
  // The service takes none of the note's saves, so what the page shows is its own.
  await request.post("/__test/fail", { data: { method: "PATCH", path: `/api/scenes/scn_launch/assets/${id}`, status: 503, times: 20 } });

  const editor = page.frameLocator('iframe[title="Untitled note"]').getByRole("textbox", { name: "Note" });
  await editor.pressSequentially("Plan for Friday");
  await expect(page.getByRole("dialog", { name: "Plan for Friday" })).toBeVisible();
  await expect(tiles(page).filter({ hasText: "Plan for Friday" })).toBeVisible();

  await page.getByRole("dialog", { name: "Plan for Friday" }).getByRole("button", { name: "Close" }).click();
  await expect.poll(async () => (await requestsTo(request, "PATCH", `/api/scenes/scn_launch/assets/${id}`)).some((r) => (r.body as { commit?: boolean }).commit)).toBe(true);
  await expect(tiles(page).filter({ hasText: "Plan for Friday" })).toBeVisible();
  expect((await requestLog(request)).filter((r) => r.method === "DELETE")).toEqual([]);
});

test("dragging a cell from Team to Private sends the new order and the layer move", async ({ page, request }) => {
  // Both sections on screen at once: a drag does not scroll the page.
  await page.setViewportSize({ width: 1400, height: 2600 });
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  const brief = zone(page, "shared").locator('[data-cell-slot="ast_brief"]');
  await expect(brief).toBeVisible();

  const from = (await brief.boundingBox())!;
  const to = (await zone(page, "mine").locator(".widget-grid-wrap").boundingBox())!;
  await page.mouse.move(from.x + 20, from.y + 20);
  await page.mouse.down();
  for (let step = 1; step <= 24; step++)
    await page.mouse.move(from.x + 20 + ((to.x + 10 - from.x - 20) * step) / 24, from.y + 20 + ((to.y + 10 - from.y - 20) * step) / 24);
  await page.mouse.move(to.x + 12, to.y + 12);
  await page.mouse.up();

  await expect(zone(page, "mine").locator('[data-cell-slot="ast_brief"]')).toBeVisible();
  await expect(zone(page, "shared").locator('[data-cell-slot="ast_brief"]')).toHaveCount(0);
  await expect.poll(async () => (await requestsTo(request, "POST", "/api/scenes/scn_launch/assets/ast_brief/layer")).map((r) => r.body)).toEqual([{ layer: "mine" }]);
  // Dropped first, before the scratchpad: only the cell whose place changed is sent.
  const reorders = await requestsTo(request, "PUT", "/api/scenes/scn_launch/assets/reorder");
  expect(reorders.map((r) => (r.body as { updates: { asset_id: string; view_config: { sort_order: number } }[] }).updates.map((u) => [u.asset_id, u.view_config.sort_order]))).toEqual([
    [["ast_mine", 1]],
  ]);

  // The service agrees after a reload.
  await page.reload();
  await expect(zone(page, "mine").locator('[data-cell-slot="ast_brief"]')).toBeVisible();
});

test("copying the share link of a scene without a public layer offers to publish first", async ({ page, request, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  await signIn(page, request);
  await page.goto("/acme/press-kit");
  await expect(tiles(page).filter({ hasText: "Acme Works launches its new site on Friday." })).toBeVisible();
  await expect(zone(page, "public")).toHaveCount(0);

  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Copy share link" }).click();
  const dialog = page.getByRole("dialog", { name: "Publish to link" });
  await expect(dialog).toContainText("Move 2 items into the Public section.");
  expect(await requestsTo(request, "POST", "/api/scenes/scn_press/share/publish")).toEqual([expect.objectContaining({ query: { dry: "1" } })]);

  await dialog.getByRole("button", { name: "Publish & copy link" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(zone(page, "public").locator('[data-cell-slot="ast_press_release"]')).toBeVisible();
  await expect(zone(page, "public").getByRole("button", { name: "Copied!" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(/\/share\/scene\/scn_press\//);
  expect((await requestsTo(request, "POST", "/api/scenes/scn_press/share/publish")).map((r) => r.query)).toEqual([{ dry: "1" }, {}]);
});

test("the world page lays out each scene card's icon, name and state apart, with cards side by side", async ({ page, request }) => {
  await signIn(page, request);
  await page.goto("/acme");
  const card = page.locator(`.child-scenes .child-scene[title="Open Launch plan"]`);
  await expect(card.locator(".cover-line")).toContainText("Running Draft launch email");

  const box = async (locator: Locator) => {
    const found = await locator.boundingBox();
    expect(found).not.toBeNull();
    return found!;
  };
  const [outer, icon, name, sub] = [await box(card), await box(card.locator(".scene-icon")), await box(card.locator(".child-scene-name")), await box(card.locator(".cover-line"))];
  // Stacked, each on its own line and inside the card.
  expect(name.y).toBeGreaterThanOrEqual(icon.y + icon.height);
  expect(sub.y).toBeGreaterThanOrEqual(name.y + name.height);
  for (const part of [icon, name, sub]) {
    expect(part.x).toBeGreaterThanOrEqual(outer.x);
    expect(part.y + part.height).toBeLessThanOrEqual(outer.y + outer.height);
  }

  const cards = page.locator(".child-scenes .child-scene");
  const [first, second] = [await box(cards.nth(0)), await box(cards.nth(1))];
  expect(first.width).toBeGreaterThanOrEqual(240);
  expect(second.y).toBe(first.y);
  expect(second.x).toBeGreaterThanOrEqual(first.x + first.width);
});

test("behind an open cell sheet the scene's body holds still, and scrolls again once it closes", async ({ page, request }) => {
  // Wide enough that the running job stays in its column instead of over the tiles.
  await page.setViewportSize({ width: 1400, height: 600 });
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  const body = page.locator(".scene-body");
  await expect(tiles(page).filter({ hasText: "Launch brief" })).toBeVisible();
  const overflow = () => body.evaluate((element) => getComputedStyle(element).overflowY);
  expect(await overflow()).toBe("auto");
  await tiles(page).and(page.locator('[data-cell-slot="ast_brief"]')).click();
  await expect(page.getByRole("dialog", { name: "Launch brief" })).toBeVisible();
  expect(await overflow()).toBe("hidden");
  await page.keyboard.press("Escape");
  await expect(page.getByRole("dialog", { name: "Launch brief" })).toHaveCount(0);
  expect(await overflow()).toBe("auto");
});
