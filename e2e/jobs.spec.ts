import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));
// Each flow walks several tabs of a sheet of sixty cards.
test.describe.configure({ timeout: 45_000 });

async function openAllJobs(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/operations?alljobs=1");
  return page.getByRole("dialog", { name: "Jobs" });
}

const listQueries = async (request: APIRequestContext) =>
  (await requestLog(request)).filter((r) => r.method === "GET" && r.path === "/api/jobs").map((r) => r.query);

const titled = (sheet: ReturnType<Page["getByRole"]>, title: string) => sheet.locator(".job-card-title").filter({ hasText: new RegExp(`^${title}$`) });
const card = (sheet: ReturnType<Page["getByRole"]>, title: string) => sheet.locator(".job-card", { hasText: title });

test("the all-jobs sheet pages the Open tab, asks Runs by origin, and reloads from the first page after a change", async ({ page, request }) => {
  const sheet = await openAllJobs(page, request);
  await expect(sheet.locator(".job-card")).toHaveCount(50);
  expect(await listQueries(request)).toEqual([{ scene_id: "scn_ops", filter: "open", limit: "50", offset: "0" }]);

  await sheet.getByRole("button", { name: "Load more" }).click();
  await expect(sheet.locator(".job-card")).toHaveCount(62);
  await expect(sheet.getByRole("button", { name: "Load more" })).toHaveCount(0);
  expect((await listQueries(request)).at(-1)).toEqual({ scene_id: "scn_ops", filter: "open", limit: "50", offset: "50" });

  await sheet.getByRole("tab", { name: /^Runs/ }).click();
  await expect(sheet.locator(".job-card")).toHaveCount(3);
  expect((await listQueries(request)).at(-1)).toEqual({ scene_id: "scn_ops", origin: "schedule", limit: "50", offset: "0" });

  await sheet.getByRole("tab", { name: /^Archived/ }).click();
  await card(sheet, "Old incident review").getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: "Unarchive" }).click();
  await expect(sheet.getByText("No archived jobs in this scene yet.")).toBeVisible();

  await sheet.getByRole("tab", { name: /^Open/ }).click();
  await card(sheet, "Queue check 1").first().getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: "Mark done" }).click();
  await expect(titled(sheet, "Queue check 1")).toHaveCount(0);

  const patches = await logged(request, (log) => log.filter((r) => r.method === "PATCH").map((r) => [r.path, r.body]), 2);
  const log = await requestLog(request);
  expect(patches).toEqual([
    ["/api/jobs/job_ops_archived", { is_archived: false }],
    ["/api/jobs/job_ops_01", { is_done: true }],
  ]);
  const lists = log.filter((r) => r.path === "/api/jobs");
  expect(lists.at(-1)?.query).toEqual({ scene_id: "scn_ops", filter: "open", limit: "50", offset: "0" });

  await sheet.getByRole("tab", { name: /^Done/ }).click();
  await expect(titled(sheet, "Queue check 1")).toHaveCount(1);
});

test("the job menu copies a share link, keeps another author's job on its layer, and deletes after asking", async ({ page, request, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const sheet = await openAllJobs(page, request);

  await card(sheet, "My private notes on the queue").getByRole("button", { name: "More" }).click();
  await expect(page.getByRole("menuitem", { name: "Move to Team" })).toBeVisible();
  await page.getByRole("menuitem", { name: "Copy share link" }).click();
  await expect(page.getByRole("menuitem", { name: "Copied!" })).toBeVisible();
  await expect(page.getByRole("menu")).toHaveCount(0);
  expect(await page.evaluate(() => navigator.clipboard.readText())).toMatch(/\/share\/job\/\S+$/);

  // Another member's job: the menu offers no layer move, and the service refuses one with its text.
  await card(sheet, "Ada's capacity plan").getByRole("button", { name: "More" }).click();
  await expect(page.getByRole("menuitem", { name: "Copy share link" })).toBeVisible();
  await expect(page.getByRole("menuitem", { name: /Make private|Move to Team/ })).toHaveCount(0);
  await page.keyboard.press("Escape");
  const refused = await request.post("/api/jobs/job_ops_ada/layer", {
    headers: { Authorization: `Bearer ${await devToken(request)}` },
    data: { layer: "mine" },
  });
  expect(refused.status()).toBe(403);
  expect(await refused.json()).toEqual({ error: "Only the job's author can move it between layers" });

  await sheet.getByRole("tab", { name: /^Done/ }).click();
  await card(sheet, "Restart the worker").getByRole("button", { name: "More" }).click();
  await page.getByRole("menuitem", { name: "Delete" }).click();
  await expect(page.getByText("This permanently deletes the job and its conversation.")).toBeVisible();
  await expect(page.getByRole("button", { name: "Delete", exact: true })).toBeFocused();
  await page.getByRole("button", { name: "Cancel" }).click();
  await page.getByRole("menuitem", { name: "Delete" }).click();
  await page.getByRole("button", { name: "Delete", exact: true }).click();
  await expect(card(sheet, "Restart the worker")).toHaveCount(0);
  expect(await logged(request, (log) => log.filter((r) => r.method === "DELETE").map((r) => r.path), 1)).toEqual(["/api/jobs/job_ops_done"]);
});
