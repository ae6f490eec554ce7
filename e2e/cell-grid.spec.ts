import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function openWebsite(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/website");
  await expect(page.locator('[data-cell-slot="ast_site_inbox"]')).toBeVisible();
}

const slot = (page: Page, id: string) => page.locator(`[data-cell-slot="${id}"]`);
const sent = async (request: APIRequestContext, method: string, path: string) =>
  (await requestLog(request)).filter((r) => r.method === method && r.path === path);

// Tiles glide to new places when the grid packs again (a late answer, the pane's width changing);
// a drag must start from where a tile rests, so wait until its box stops moving.
async function restingBox(page: Page, id: string) {
  let last = "";
  await expect
    .poll(async () => {
      const box = JSON.stringify(await slot(page, id).boundingBox());
      const still = box === last;
      last = box;
      return still;
    }, { intervals: [100] })
    .toBe(true);
  return JSON.parse(last) as { x: number; y: number; width: number; height: number };
}

async function openMenu(page: Page, id: string) {
  await slot(page, id).hover();
  await slot(page, id).getByRole("button", { name: "More" }).click();
  return page.getByRole("menu");
}

test("dragging a tile sends one reorder with only the sort orders that changed", async ({ page, request }) => {
  await openWebsite(page, request);
  const from = await restingBox(page, "ast_site_stats");
  const to = await restingBox(page, "ast_site_pages");
  // The press must land on the tile itself, not on something drawn over it.
  expect(await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.closest("[data-cell-slot]")?.getAttribute("data-cell-slot"), [from.x + 20, from.y + 20])).toBe(
    "ast_site_stats",
  );
  await page.mouse.move(from.x + 20, from.y + 20);
  await page.mouse.down();
  for (let step = 1; step <= 12; step++) {
    await page.mouse.move(from.x + 20 + ((to.x + 10 - from.x - 20) * step) / 12, from.y + 20 + ((to.y + 10 - from.y - 20) * step) / 12);
  }
  await expect(page.locator(".cell-drag-chip")).toContainText("Visitors");
  // While it is carried, nothing the pointer crossed is selected, and the carried tile, whose
  // cursor the browser shows wherever a pointer it captured goes, shows the grabbing hand.
  const carried = await page.evaluate(() => ({
    selected: document.getSelection()?.toString() ?? "",
    cursors: [...document.querySelectorAll("[data-layer-dragging]")].map((element) => [element.getAttribute("data-cell-slot"), getComputedStyle(element).cursor]),
  }));
  expect(carried).toEqual({ selected: "", cursors: [["ast_site_stats", "grabbing"]] });
  await page.mouse.up();
  await expect.poll(async () => (await sent(request, "PUT", "/api/scenes/scn_website/assets/reorder")).length).toBe(1);
  const [reorder] = await sent(request, "PUT", "/api/scenes/scn_website/assets/reorder");
  const updates = (reorder.body as { updates: { asset_id: string; view_config: { sort_order: number } }[] }).updates;
  // Dropped before "Site pages": those two trade places; the first tile and the icon keep theirs and are not sent.
  expect(Object.fromEntries(updates.map((u) => [u.asset_id, u.view_config.sort_order]))).toEqual({ ast_site_stats: 1, ast_site_pages: 2 });
  await expect(page.locator(".cell-drag-chip")).toHaveCount(0);
  expect(await page.locator("[data-layer-dragging]").count()).toBe(0);
});

test("pressing 2 over a tile makes it medium and says so", async ({ page, request }) => {
  await openWebsite(page, request);
  await slot(page, "ast_site_stats").hover();
  await page.keyboard.press("2");
  await expect(slot(page, "ast_site_stats").locator(".widget-size-flash")).toHaveText("Medium");
  await expect.poll(async () => (await sent(request, "PUT", "/api/scenes/scn_website/assets/ast_site_stats")).length).toBe(1);
  const [put] = await sent(request, "PUT", "/api/scenes/scn_website/assets/ast_site_stats");
  expect(put.body).toMatchObject({ view_config: { widget_size: 4, widget_rows: 2 } });
});

test("Download spreadsheet saves the cell's rows under its name and the date", async ({ page, request }) => {
  await openWebsite(page, request);
  const menu = await openMenu(page, "ast_site_pages");
  const download = page.waitForEvent("download");
  await menu.getByRole("menuitem", { name: /Download spreadsheet/ }).click();
  const file = await download;
  expect(file.suggestedFilename()).toMatch(/^Site pages status owners \d{4}-\d{2}-\d{2}\.csv$/);
  const today = await page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
  });
  expect(file.suggestedFilename()).toContain(today);
  await expect(page.getByRole("menu")).toHaveCount(0);
});

test("a PDF the service cannot make leaves the menu open with the reason", async ({ page, request }) => {
  await openWebsite(page, request);
  await request.post("/__test/fail", { data: { method: "GET", path: "/api/views/ast_site_inbox/pdf", status: 500, body: { error: "The printer is out of paper" } } });
  const menu = await openMenu(page, "ast_site_inbox");
  await menu.getByRole("menuitem", { name: /Download PDF/ }).click();
  const entry = menu.getByRole("menuitem", { name: /Couldn't make the PDF/ });
  await expect(entry).toHaveAttribute("title", "The printer is out of paper");
  await expect(page.getByRole("menu")).toBeVisible();
});

test("Remove from scene deletes the cell, and a refused delete brings the tile back", async ({ page, request }) => {
  await openWebsite(page, request);
  await request.post("/__test/fail", { data: { method: "DELETE", path: "/api/scenes/scn_website/assets/ast_site_stats", status: 403, body: { error: "Not yours" } } });
  await (await openMenu(page, "ast_site_stats")).getByRole("menuitem", { name: /Remove from scene/ }).click();
  await expect.poll(async () => (await sent(request, "DELETE", "/api/scenes/scn_website/assets/ast_site_stats")).length).toBe(1);
  await expect(slot(page, "ast_site_stats")).toBeVisible();

  await (await openMenu(page, "ast_site_stats")).getByRole("menuitem", { name: /Remove from scene/ }).click();
  await expect(slot(page, "ast_site_stats")).toHaveCount(0);
  await expect.poll(async () => (await sent(request, "DELETE", "/api/scenes/scn_website/assets/ast_site_stats")).length).toBe(2);
  await page.reload();
  await expect(slot(page, "ast_site_inbox")).toBeVisible();
  await expect(slot(page, "ast_site_stats")).toHaveCount(0);
});

test("a list cell opens on its rows, an item opens its detail, and Escape goes back and then closes", async ({ page, request }) => {
  await openWebsite(page, request);
  await slot(page, "ast_site_inbox").getByRole("button", { name: "Site inbox", exact: true }).click();
  const sheet = page.getByRole("dialog", { name: "Site inbox" });
  await expect(sheet.locator(".sheet-list-row")).toHaveCount(2);
  await sheet.getByRole("button", { name: /Broken link on Pricing/ }).click();
  await expect(sheet.getByText("/pricing")).toBeVisible();
  await expect(sheet.locator(".sheet-item-content")).toContainText("leads nowhere");
  await page.keyboard.press("Escape");
  await expect(sheet.getByText("New logo ready")).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(page.getByRole("dialog", { name: "Site inbox" })).toHaveCount(0);
  await expect(page).not.toHaveURL(/asset=/);
});
