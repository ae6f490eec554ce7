import { expect, test, type APIRequestContext, type Locator, type Page } from "./fixtures.ts";
import { atRest, devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));
// Tall enough that a turned tile and the tiles to drop between are on screen together.
test.use({ viewport: { width: 1400, height: 2000 } });

const SCENE = "scn_website";
const tall = (order: number) => ({ widget_size: 4, widget_rows: 4, sort_order: order });

async function fixtures(request: APIRequestContext, body: Record<string, unknown>) {
  expect((await request.post("/__test/cell-fixtures", { data: body })).ok()).toBe(true);
}

async function openWebsite(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/website");
  await expect(page.locator('[data-cell-slot="ast_site_inbox"]')).toBeVisible();
}

async function openSettings(page: Page, id: string, name: string): Promise<Locator> {
  const tile = page.locator(`[data-cell-slot="${id}"]`);
  await tile.hover();
  await tile.getByRole("button", { name: "More" }).click();
  await page.getByRole("menu").getByRole("menuitem", { name: /Settings/ }).click();
  await expect(page.getByLabel(`${name} settings`)).toBeVisible();
  // Found by its tile, so a renamed cell keeps its side.
  return tile.locator(".cell-settings");
}

const sent = async (request: APIRequestContext, method: string, path: string) =>
  (await requestLog(request)).filter((r) => r.method === method && r.path === path);

test("repository settings: a stored secret stays out of sight, Enter saves once, a refusal keeps the values", async ({ page, request }) => {
  await fixtures(request, {
    cells: [
      {
        sceneId: SCENE,
        cell: { id: "ast_repo", type: "github/repository", name: "Site code", view_config: tall(-1), fields: { repo: "acme/site", token: "ghp_saved", notes: "kept" } },
      },
    ],
  });
  await openWebsite(page, request);
  const side = await openSettings(page, "ast_repo", "Site code");
  const token = side.getByLabel("Access token");
  await expect(token).toHaveValue("");
  await expect(token).toHaveAttribute("placeholder", "Saved — type a new one to replace it");
  await expect(side.getByLabel("Label to watch")).toHaveCount(0);

  await side.getByLabel("Repository").fill("acme/app");
  await side.getByLabel("Name").fill("  Site repo ");
  await side.getByLabel("Name").press("Enter");
  await side.getByLabel("Name").press("Enter");
  const path = `/api/scenes/${SCENE}/assets/ast_repo`;
  await expect.poll(async () => (await sent(request, "PATCH", path)).length).toBe(1);
  expect((await sent(request, "PATCH", path))[0].body).toEqual({
    name: "Site repo",
    fields: { repo: "acme/app", token: "ghp_saved", notes: "kept" },
    commit: true,
  });
  await expect(side.getByRole("button", { name: "Save" })).toBeDisabled();

  await request.post("/__test/fail", { data: { method: "PATCH", path, status: 400, body: { error: "That repository doesn't exist." } } });
  await side.getByLabel("Repository").fill("acme/nowhere");
  await side.getByRole("button", { name: "Save" }).click();
  await expect(side.getByRole("alert")).toHaveText("That repository doesn't exist.");
  await expect(side.getByLabel("Repository")).toHaveValue("acme/nowhere");
  await expect(side.getByRole("button", { name: "Save" })).toBeEnabled();
  expect(await sent(request, "PATCH", path)).toHaveLength(2);
});

const reachTargets = [
  {
    value: "ast_site_pages",
    name: "Site pages",
    kind: "Table",
    ops: [
      { path: "read", label: "Read rows", effect: "runs", revision: 4 },
      { path: "write", label: "Write rows" },
      { path: "actions/publish", label: "Publish", effect: "runs" },
    ],
  },
];

test("reach: a change made while a save runs goes out after its answer, carrying both", async ({ page, request }) => {
  await fixtures(request, {
    cells: [
      { sceneId: SCENE, cell: { id: "ast_bot", type: "tovrel/agent", name: "Helper", view_config: tall(-1) } },
      { sceneId: SCENE, cell: { id: "ast_ro", type: "tovrel/agent", name: "Watcher", view_config: tall(-2) } },
    ],
    reach: { ast_bot: { limits: true, targets: reachTargets }, ast_ro: { editable: false, targets: reachTargets } },
  });
  const path = `/api/scenes/${SCENE}/assets/ast_bot/reach`;
  expect((await request.post("/__test/hold", { data: { method: "PUT", path, ms: 1500 } })).ok()).toBe(true);
  await openWebsite(page, request);
  const side = await openSettings(page, "ast_bot", "Helper");
  await expect(side.getByText("Also reads 1 cell. 2 ops run without asking, 1 asks first.")).toBeVisible();

  await side.getByRole("group", { name: "write" }).getByRole("button", { name: "Runs" }).click();
  await side.getByRole("group", { name: "read" }).getByRole("button", { name: "Off" }).click();
  await expect.poll(async () => (await sent(request, "PUT", path)).length, { timeout: 8000 }).toBe(2);
  const [first, second] = await sent(request, "PUT", path);
  expect(first.body).toEqual({ reads: ["ast_site_pages"], ops: { "ast_site_pages/read": { runs: true, revision: 4 }, "ast_site_pages/actions/publish": { runs: true }, "ast_site_pages/write": { runs: true } } });
  expect(second.at - first.at).toBeGreaterThanOrEqual(1400);
  expect(second.body).toEqual({ reads: ["ast_site_pages"], ops: { "ast_site_pages/read": "off", "ast_site_pages/actions/publish": { runs: true }, "ast_site_pages/write": { runs: true } } });
  await expect(side.getByRole("group", { name: "read" }).getByRole("button", { name: "Off" })).toHaveAttribute("aria-pressed", "true");

  expect((await request.delete("/__test/hold")).ok()).toBe(true);
  const condition = side.getByLabel("Condition");
  await condition.fill("on weekdays");
  await expect.poll(async () => (await sent(request, "PUT", path)).length).toBe(2);
  await condition.blur();
  await expect.poll(async () => (await sent(request, "PUT", path)).length).toBe(3);
  expect((await sent(request, "PUT", path))[2].body).toMatchObject({ ops: { "ast_site_pages/actions/publish": { runs: true, when: "on weekdays" } } });
  await expect(side.getByText("otherwise it asks.")).toBeVisible();

  await side.getByRole("button", { name: "Stop reading this" }).click();
  await expect.poll(async () => (await sent(request, "PUT", path)).length).toBe(4);
  expect((await sent(request, "PUT", path))[3].body).toEqual({ reads: [], ops: {} });
  await expect(side.getByText("Only its own layer.")).toBeVisible();
  await side.getByRole("button", { name: "Done" }).click();

  const watcher = await openSettings(page, "ast_ro", "Watcher");
  const buttons = watcher.getByRole("group", { name: "read" }).getByRole("button");
  await expect(buttons).toHaveCount(3);
  for (const button of await buttons.all()) await expect(button).toBeDisabled();
  await expect(watcher.getByLabel("Condition")).toBeDisabled();
  await expect(watcher.getByRole("button", { name: "Stop reading this" })).toHaveCount(0);
  await expect(watcher.getByLabel("Add something to read")).toHaveCount(0);
});

test("contents: a 120-row part pages by 50, and its rows drag into the grid and the message", async ({ page, request }) => {
  const rows = Array.from({ length: 120 }, (_, i) => ({ step: `rows[${i}]`, cells: { name: { value: `Order ${i}` }, total: { value: i * 10 } } }));
  await fixtures(request, {
    cells: [{ sceneId: SCENE, cell: { id: "ast_orders", type: "tovrel/table", name: "Orders", view_config: tall(-1) } }],
    shapes: {
      ast_orders: {
        type: { label: "Table", provider_label: "Tovrel" },
        status: { state: "live" },
        layer: { label: "Everyone here", detail: "All members" },
        fields: [{ key: "key", label: "API key", value: "sk_live_1", masked: true }],
        parts: [{ ref: "rows", name: "Rows", group: "Tables", detail: "120 rows", opens: true, becomes: "Table" }],
        provenance: { source: { kind: "person" } },
      },
    },
    trees: { ast_orders: { rows: { kind: "table", label: "Everyone here", columns: ["name", "total"], rows } } },
  });
  await openWebsite(page, request);
  const side = await openSettings(page, "ast_orders", "Orders");
  await expect(side.getByText("Hidden")).toBeVisible();
  await expect(side.getByText("sk_live_1")).toHaveCount(0);
  // Closing and opening the side again asks for nothing new.
  await side.getByRole("button", { name: "Done" }).click();
  await openSettings(page, "ast_orders", "Orders");
  await expect(side.getByText("Hidden")).toBeVisible();
  expect(await sent(request, "GET", "/api/assets/ast_orders/shape")).toHaveLength(1);
  await side.getByText("Rows", { exact: true }).click();
  await side.getByRole("button", { name: "Showing 1–50 of 120 · next" }).click();
  await side.getByRole("button", { name: "Showing 51–100 of 120 · next" }).click();
  await expect(side.getByText("Order 119")).toBeVisible();
  await expect(side.getByRole("button", { name: /^Showing/ })).toHaveCount(0);
  const trees = await sent(request, "GET", "/api/assets/ast_orders/tree");
  expect(trees.map((r) => r.search)).toEqual([`?path=rows&scene=${SCENE}`, `?path=rows&scene=${SCENE}&offset=50`, `?path=rows&scene=${SCENE}&offset=100`]);
  await page.keyboard.press("Escape");
  await expect(side.getByText("Rows", { exact: true })).toBeVisible();


  await side.getByText("Rows", { exact: true }).click();
  const handle = side.getByLabel("Drag Order 3", { exact: true });
  const target = (await page.locator('[data-cell-slot="ast_site_stats"]').boundingBox())!;
  const from = (await handle.boundingBox())!;
  await page.mouse.move(from.x + 4, from.y + 4);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++)
    await page.mouse.move(from.x + ((target.x + 8 - from.x) * step) / 10, from.y + ((target.y + target.height / 2 - from.y) * step) / 10);
  await expect(page.locator(".part-drag-ghost")).toContainText("Order 3");
  await page.mouse.up();
  await expect.poll(async () => (await sent(request, "POST", `/api/scenes/${SCENE}/assets`)).length).toBe(1);
  const [made] = await sent(request, "POST", `/api/scenes/${SCENE}/assets`);
  expect(made.body).toMatchObject({ from: "ast_orders/rows[3]", view_config: { widget_size: 4, widget_rows: 2 } });
  await expect(page.locator(".part-drag-ghost")).toHaveCount(0);

  const again = side.getByLabel("Drag Order 4", { exact: true });
  const start = (await again.boundingBox())!;
  const composer = (await page.locator('[data-part-drop="composer"] textarea').first().boundingBox())!;
  await page.mouse.move(start.x + 4, start.y + 4);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++)
    await page.mouse.move(start.x + ((composer.x + composer.width / 2 - start.x) * step) / 10, start.y + ((composer.y + composer.height / 2 - start.y) * step) / 10);
  await page.mouse.up();
  await expect(page.locator(".composer-selection-chip")).toHaveText(["AOrders › Order 4"]);

  // A changed cell (a new updated_at) is asked for once more.
  await page.keyboard.press("Escape");
  await expect.poll(async () => (await requestLog(request)).some((r) => r.path === `/api/scenes/${SCENE}/assets/reorder`)).toBe(true);
  const asked = (await sent(request, "GET", "/api/assets/ast_orders/shape")).length;
  const token = await devToken(request);
  await request.patch(`/api/scenes/${SCENE}/assets/ast_orders`, { headers: { Authorization: `Bearer ${token}` }, data: { name: "Orders 2026" } });
  await expect.poll(async () => (await sent(request, "GET", "/api/assets/ast_orders/shape")).length).toBe(asked + 1);
});

test("account cell: who may use it, a refusal that keeps the choice, and a move that needs a second click", async ({ page, request }) => {
  await fixtures(request, {
    cells: [
      {
        sceneId: SCENE,
        cell: { id: "ast_gh", type: "github/account", name: "GitHub account", view_config: tall(-1), layer_slug: "private-usr_dev", layer_value: "mine" },
      },
    ],
  });
  await openWebsite(page, request);
  const side = await openSettings(page, "ast_gh", "GitHub account");
  const justMe = side.getByRole("button", { name: /Just me/ });
  const everyone = side.getByRole("button", { name: /Everyone/ });
  await expect(justMe).toHaveAttribute("aria-pressed", "true");
  const layer = `/api/scenes/${SCENE}/assets/ast_gh/layer`;
  await everyone.click();
  await expect(everyone).toHaveAttribute("aria-pressed", "true");
  expect((await logged(request, (log) => log.filter((r) => r.method === "POST" && r.path === layer), 1)).map((r) => r.body)).toEqual([{ layer: null }]);

  await request.post("/__test/fail", { data: { method: "POST", path: layer, status: 403, body: { error: "Only its owner can make it private." } } });
  await justMe.click();
  await expect(side.getByText("Only its owner can make it private.")).toBeVisible();
  await expect(everyone).toHaveAttribute("aria-pressed", "true");

  const move = side.getByRole("button", { name: "Move", exact: true });
  await move.click();
  await expect(side.getByRole("button", { name: "Move it out" })).toBeVisible();
  await page.waitForTimeout(3200);
  await expect(move).toBeVisible();
  const transfer = `/api/scenes/${SCENE}/assets/ast_gh/transfer`;
  await request.post("/__test/fail", { data: { method: "POST", path: transfer, status: 409, body: { error: "That scene already has this account." } } });
  await move.click();
  await side.getByRole("button", { name: "Move it out" }).click();
  // Refused: the tile that left at once comes back.
  await expect.poll(async () => (await sent(request, "POST", transfer)).length).toBe(1);
  await expect(page.getByText("That scene already has this account.")).toBeVisible();
  await expect(page.locator('[data-cell-slot="ast_gh"]')).toBeVisible();
  expect((await sent(request, "POST", transfer))[0].body).toMatchObject({ mode: "move" });
});

test("a medium cell's settings open in its sheet over the grid, and Done turns the sheet back at the first press, also while the sheet still turns", async ({ page, request }) => {
  // The motion runs at a tenth of its speed for part of the flow.
  test.setTimeout(40_000);
  await page.setViewportSize({ width: 1400, height: 900 });
  await fixtures(request, {
    cells: [{ sceneId: SCENE, cell: { id: "ast_mid", type: "tovrel/agent", name: "Helper", view_config: { widget_size: 4, widget_rows: 2, sort_order: -1 } } }],
  });
  await openWebsite(page, request);
  // Slowed down, the sheet is still flying open and turning when "Done" first shows, as on a busy machine.
  const motion = await page.context().newCDPSession(page);
  await motion.send("Animation.enable");
  const playAt = (playbackRate: number) => motion.send("Animation.setPlaybackRate", { playbackRate });
  const tile = page.locator('[data-cell-slot="ast_mid"]');
  await tile.hover();
  await tile.getByRole("button", { name: "More" }).click();
  const settings = page.getByRole("menu").getByRole("menuitem", { name: /Settings/ });
  await expect(settings).toBeVisible();
  await playAt(0.1);
  await settings.click();
  const sheet = page.getByRole("dialog", { name: "Helper" });
  const done = sheet.getByRole("button", { name: "Done" });
  const turn = sheet.locator(".cell-turn");
  await expect(done).toBeVisible();
  await expect(turn).toHaveClass(/is-turned/);
  // Pressed where it is drawn, as a person does: nothing scrolls it into reach first, and the point
  // is taken once the sheet has stopped moving, so the press lands where it was aimed.
  await atRest(sheet);
  const box = (await done.boundingBox())!;
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await expect(done).toHaveCount(0);
  await expect(turn).not.toHaveClass(/is-turned/);
  await expect(sheet).toBeVisible();
  await atRest(sheet);

  // A press that lands on "Done" halfway round counts as well: the turn is held once the settings
  // face has come round far enough to be pressed, and pressed there.
  await playAt(1);
  await sheet.getByRole("button", { name: "More" }).click();
  await expect(settings).toBeVisible();
  await playAt(0.1);
  await settings.click();
  await expect(turn).toHaveClass(/is-turned/);
  const drawnAt = () =>
    done.evaluate((button) => {
      const { x, y, width, height } = button.getBoundingClientRect();
      const hit = document.elementFromPoint(x + width / 2, y + height / 2);
      return hit && button.contains(hit) ? { x: x + width / 2, y: y + height / 2 } : null;
    });
  await expect.poll(drawnAt, { intervals: [50] }).not.toBeNull();
  await playAt(0);
  const point = (await drawnAt())!;
  const face = sheet.locator(".cell-settings-face");
  expect(await face.evaluate((element) => element.getAnimations().some((a) => (a.effect?.getComputedTiming().progress ?? 1) < 1))).toBe(true);
  await page.mouse.click(point.x, point.y);
  await playAt(1);
  await expect(done).toHaveCount(0);
  await expect(turn).not.toHaveClass(/is-turned/);
  await expect(sheet).toBeVisible();
});
