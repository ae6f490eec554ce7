import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, hostCalls, installHostBridge, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

// A fresh, empty scene under the first world; its slug comes from the name.
async function openEmptyScene(
  page: Page,
  request: APIRequestContext,
  world = { id: "scn_acme", slug: "acme" },
  query = "",
): Promise<{ id: string; token: string }> {
  const token = await devToken(request);
  const made = await request.post("/api/scenes", {
    headers: { authorization: `Bearer ${token}` },
    data: { parentId: world.id, name: "Empty room" },
  });
  expect(made.ok()).toBe(true);
  const scene = (await made.json()) as { id: string; slug: string };
  await seedStorage(page, { "tovrel.token": token });
  await page.goto(`/${world.slug}/${scene.slug}${query}`);
  return { id: scene.id, token };
}

const cellWrites = async (request: APIRequestContext, sceneId: string) =>
  (await requestLog(request))
    .filter((r) => r.path.startsWith(`/api/scenes/${sceneId}/assets`) && (r.method === "POST" || r.method === "DELETE"))
    .map((r) => ({ method: r.method, path: r.path, body: r.body }));

test("the starter leads to the grid and a provider page where ticks add and remove cells", async ({ page, request }) => {
  await page.setViewportSize({ width: 1000, height: 900 });
  const scene = await openEmptyScene(page, request);

  await expect(page.getByRole("heading", { name: "Set the scene" })).toBeVisible();
  await expect(page.getByText("Or try asking")).toBeVisible();
  await expect(page.getByRole("button", { name: "Plan the week" })).toBeVisible();
  await page.getByRole("button", { name: "Browse all integrations" }).click();

  const sheet = page.getByRole("dialog", { name: "Add cells" });
  await expect(sheet.locator(".add-cells-divider")).toHaveText("More integrations 60+");
  await expect(sheet.getByRole("button", { name: "Uploads" })).toHaveCount(0);
  await sheet.getByRole("searchbox", { name: "Search providers and assets" }).fill("toolkit");
  await expect(sheet.locator(".add-cells-divider")).toHaveText("More integrations 75");
  await sheet.getByRole("searchbox", { name: "Search providers and assets" }).fill("nothing like it");
  await expect(sheet.getByText('No providers match "nothing like it".')).toBeVisible();
  await sheet.getByRole("searchbox", { name: "Search providers and assets" }).fill("");

  await sheet.getByRole("button", { name: "GitHub" }).click();
  const page2 = page.getByRole("dialog", { name: "GitHub" });
  const website = page2.getByRole("checkbox", { name: /acme\/website/ });
  await website.click();
  await expect(website).toHaveAttribute("aria-checked", "true");
  await expect
    .poll(() => cellWrites(request, scene.id))
    .toEqual([
      {
        method: "POST",
        path: `/api/scenes/${scene.id}/assets`,
        body: {
          name: "acme/website",
          description: "",
          type: "github/repository",
          externalId: "acme/website",
          accountId: "acc_gh_1",
          metadata: { stars: 12 },
        },
      },
    ]);

  await website.click();
  await expect(website).toHaveAttribute("aria-checked", "false");
  await expect.poll(async () => (await cellWrites(request, scene.id)).map((w) => w.method)).toEqual(["POST", "DELETE"]);

  // A refused removal puts the tick back and says why.
  await website.click();
  await expect(website).toHaveAttribute("aria-checked", "true");
  await request.post("/__test/fail", { data: { method: "DELETE", path: `/api/scenes/${scene.id}/assets/*`, status: 403, body: { error: "Only owners remove cells here." } } });
  await website.click();
  await expect(page2.getByRole("alert")).toHaveText("Only owners remove cells here.");
  await expect(website).toHaveAttribute("aria-checked", "true");
});

test("a provider with a single cell type still shows its type as the one tab", async ({ page, request }) => {
  await page.setViewportSize({ width: 1000, height: 900 });
  await openEmptyScene(page, request, undefined, "?add=slack");
  const tabs = page.getByRole("dialog", { name: "Slack" }).getByRole("tablist").getByRole("tab");
  await expect(tabs).toHaveText(["Channel"]);
  await expect(tabs.first()).toHaveAttribute("aria-selected", "true");
  const icon = (await tabs.first().locator("svg").boundingBox())!;
  expect([icon.width, icon.height]).toEqual([13, 13]);
});

test("docked beside the scene: a provider named by the address, and an item dragged onto the grid", async ({ page, request }) => {
  await page.setViewportSize({ width: 1400, height: 900 });
  const scene = await openEmptyScene(page, request);
  await page.getByRole("button", { name: "Google Sheets" }).click();
  const panel = page.getByRole("complementary", { name: "Add to scene" });
  await expect(page).toHaveURL(/add=google_sheets/);
  await expect(panel.getByText("Connect Google Sheets to browse sheet.")).toBeVisible();
  await expect(panel.getByRole("tab", { name: "Sheet" })).toHaveAttribute("aria-selected", "true");

  await panel.getByRole("button", { name: "Back" }).click();
  await expect(panel.getByText("Add cells", { exact: true })).toBeVisible();
  await panel.getByRole("button", { name: "GitHub" }).click();
  await panel.getByRole("checkbox", { name: /acme\/api/ }).click();
  const grid = page.locator(".scene-pane [data-part-drop]").first();
  await expect(grid).toBeVisible();

  const docs = panel.getByRole("checkbox", { name: /acme\/docs/ });
  const from = (await docs.boundingBox())!;
  const to = (await grid.boundingBox())!;
  await page.mouse.move(from.x + 20, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x - 40, from.y + 10, { steps: 4 });
  await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 8 });
  await page.mouse.up();

  await expect(docs).toHaveAttribute("aria-checked", "true");
  const posts = (await cellWrites(request, scene.id)).filter((w) => w.method === "POST" && w.path === `/api/scenes/${scene.id}/assets`);
  expect(posts.map((p) => p.body)).toEqual([
    expect.objectContaining({ externalId: "acme/api", type: "github/repository" }),
    expect.objectContaining({ externalId: "acme/docs", type: "github/repository" }),
  ]);
  expect(posts.some((p) => "from" in (p.body as object))).toBe(false);
  await expect(page.locator(".scene-pane [data-cell-slot]").filter({ hasText: "acme/docs" })).toBeVisible();
});

test("the create form shows the provider's refusal, and after a failed cell add retries only the cell", async ({ page, request }) => {
  await page.setViewportSize({ width: 1000, height: 900 });
  const scene = await openEmptyScene(page, request, undefined, "?add=web_pages");
  const sheet = page.getByRole("dialog", { name: "Web pages" });
  await sheet.getByRole("button", { name: /Add a page/ }).click();
  const form = page.getByRole("dialog", { name: "Add a page" });
  await form.getByLabel("Name").fill("Home page");
  await form.getByLabel(/Address/).fill("https://example.test/");

  await request.post("/__test/providers", { data: { crudAnswers: [{ error: "That address is refused." }] } });
  await form.getByRole("button", { name: "Add a page" }).click();
  await expect(form.getByRole("alert")).toHaveText("That address is refused.");
  await expect(form.getByLabel("Name")).toHaveValue("Home page");

  await request.post("/__test/fail", { data: { method: "POST", path: `/api/scenes/${scene.id}/assets`, status: 500, body: { error: "The scene is busy." } } });
  await form.getByRole("button", { name: "Add a page" }).click();
  await expect(form.getByRole("alert")).toHaveText("The scene is busy.");
  await expect(form.getByLabel("Name")).toBeDisabled();
  await form.getByRole("button", { name: "Add a page" }).click();

  await expect(page.getByRole("dialog", { name: "Web pages" })).toBeHidden();
  await expect(page.locator(".scene-pane [data-cell-slot]").filter({ hasText: "Home page" })).toBeVisible();
  const log = await requestLog(request);
  const creates = log.filter((r) => r.method === "POST" && r.path === "/api/providers/web_pages/crud");
  expect(creates.map((r) => r.body)).toEqual([
    expect.objectContaining({ operation: "create", name: "Home page", fields: { name: "Home page", url: "https://example.test/" } }),
    expect.objectContaining({ operation: "create", name: "Home page" }),
  ]);
  expect(log.filter((r) => r.method === "POST" && r.path === `/api/scenes/${scene.id}/assets`)).toHaveLength(2);
});

test("connecting an account in the desktop window opens the sign-in through the host and notices the connection", async ({ page, request }) => {
  await installHostBridge(page);
  await page.setViewportSize({ width: 1000, height: 900 });
  const scene = await openEmptyScene(page, request, { id: "scn_studio", slug: "studio" }, "?add=google_sheets");
  const sheet = page.getByRole("dialog", { name: "Google Sheets" });
  await sheet.getByRole("tab", { name: "Account" }).click();
  await sheet.getByRole("button", { name: /Connect Google/ }).click();
  const view = page.getByRole("dialog", { name: "Connect Google" });
  // One member in this world: nobody to share the account with, so no question.
  await expect(view.getByText("Who can use this account?")).toHaveCount(0);
  await view.getByRole("button", { name: "Connect Google Sheets" }).click();
  await expect(view.getByRole("button", { name: "Waiting for browser…" })).toBeDisabled();

  const opened = (await hostCalls(page)).filter((c) => c.name === "plugin:opener|open_url");
  const origin = new URL(page.url()).origin;
  expect(opened.map((c) => c.args.url)).toEqual([
    `${origin}/auth/google?orgId=scn_studio&token=${scene.token}&service=google_sheets&audience=mine&client=web`,
  ]);

  await page.waitForTimeout(4_500);
  const polls = (await requestLog(request)).filter((r) => r.path === "/api/providers" && r.at > 0).map((r) => r.at);
  const gaps = polls.slice(-2).reduce((gap, at, i, all) => (i ? at - all[i - 1] : gap), 0);
  expect(gaps).toBeGreaterThanOrEqual(1_800);

  // The browser finishes the sign-in; the next poll sees the provider connected.
  expect((await request.get(opened[0].args.url as string)).ok()).toBe(true);
  const back = page.getByRole("dialog", { name: "Google Sheets" });
  await expect(back.getByRole("tab", { name: "Account" })).toHaveAttribute("aria-selected", "true", { timeout: 5_000 });
  await back.getByRole("tab", { name: "Sheet" }).click();
  await expect(back.getByRole("checkbox", { name: /Budget 2026/ })).toBeVisible();
});

test("Cancel while waiting stops the polls", async ({ page, request }) => {
  await installHostBridge(page);
  await page.setViewportSize({ width: 1000, height: 900 });
  await openEmptyScene(page, request, undefined, "?add=github");
  const sheet = page.getByRole("dialog", { name: "GitHub" });
  await sheet.getByRole("tab", { name: "Account" }).click();
  await sheet.getByRole("button", { name: /Connect another account/ }).click();
  const view = page.getByRole("dialog", { name: "Connect another account" });
  await expect(view.getByText("Who can use this account?")).toBeVisible();
  await view.getByRole("button", { name: "Everyone" }).click();
  await view.getByRole("button", { name: "Connect GitHub" }).click();
  await view.getByRole("button", { name: "Cancel" }).click();
  const count = async () => (await requestLog(request)).filter((r) => r.path === "/api/providers").length;
  const before = await count();
  await page.waitForTimeout(4_500);
  expect(await count()).toBe(before);
  const opened = (await hostCalls(page)).filter((c) => c.name === "plugin:opener|open_url");
  expect(String(opened[0].args.url)).toContain("audience=shared");
});

test("the sheet's provider squares hold their symbols in the middle", async ({ page, request }) => {
  await page.setViewportSize({ width: 1000, height: 900 });
  await openEmptyScene(page, request, undefined, "?add=1");
  for (const name of ["GitHub", "Slack", "Figma"]) {
    const face = page.getByRole("dialog", { name: "Add cells" }).getByRole("button", { name, exact: true }).locator(".provider-glyph-face");
    const square = (await face.boundingBox())!;
    const symbol = (await face.locator("svg").boundingBox())!;
    const centre = (box: { x: number; y: number; width: number; height: number }) => [box.x + box.width / 2, box.y + box.height / 2];
    const [[sx, sy], [gx, gy]] = [centre(square), centre(symbol)];
    expect(Math.abs(sx - gx), `${name} across`).toBeLessThan(1);
    expect(Math.abs(sy - gy), `${name} down`).toBeLessThan(1);
  }
});
