import { expect, test, type APIRequestContext, type Page } from "@playwright/test";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

// A fresh, empty scene under the first world; its slug comes from the name.
async function openEmptyScene(page: Page, request: APIRequestContext): Promise<{ id: string }> {
  const token = await devToken(request);
  const made = await request.post("/api/scenes", {
    headers: { authorization: `Bearer ${token}` },
    data: { parentId: "scn_acme", name: "Empty room" },
  });
  expect(made.ok()).toBe(true);
  const scene = (await made.json()) as { id: string; slug: string };
  await seedStorage(page, { "tovrel.token": token });
  await page.goto(`/acme/${scene.slug}`);
  return scene;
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
