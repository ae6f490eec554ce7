import { expect, test, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

/** Every request the page sends to the service's own paths, seen from the browser's side. */
function serviceRequests(page: Page): string[] {
  const seen: string[] = [];
  page.on("request", (r) => {
    const url = new URL(r.url());
    if (/^\/(api|auth|connect|dev|v1|v2|v2-chat|v2-job|share|blueprints)(\/|$)/.test(url.pathname)) seen.push(`${r.method()} ${url.pathname}`);
  });
  return seen;
}

test("the demo shows its scene with search, asking and a job, and reaches no service even with a stored token", async ({ page, request, baseURL }) => {
  await seedStorage(page, { "tovrel.server": baseURL!, "tovrel.token": await devToken(request) });
  const sent = serviceRequests(page);
  const logs: string[] = [];
  page.on("console", (m) => logs.push(m.text()));
  await request.delete("/__test/requests");

  await page.goto("/?demo=1");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Tovrel itself");
  await expect(page.locator("[data-cell-slot]")).toHaveCount(13);
  await expect(page.getByRole("button", { name: /Weekdays at 9 AM/ })).toBeVisible();
  await expect(page.locator(".demo-scene-row.active")).toHaveText(/Tovrel itself/);

  await page.keyboard.press("Control+k");
  const spotlight = page.getByRole("dialog", { name: "Search" });
  await spotlight.getByRole("textbox", { name: "Search" }).fill("disk");
  await expect(spotlight.locator(".search-row-title")).toHaveText(["Free up disk on the build server"]);
  await spotlight.getByRole("textbox", { name: "Search" }).fill("a thing nobody has");
  await expect(spotlight.locator(".search-ask")).toHaveClass(/selected/);
  await spotlight.getByRole("textbox", { name: "Search" }).press("Enter");
  await expect.poll(() => logs.some((line) => line.startsWith("demo: start job"))).toBe(true);

  await page.keyboard.press("Control+k");
  await expect(spotlight).toHaveCount(0);
  expect(new URL(page.url()).searchParams.get("search")).toBeNull();
  expect(new URL(page.url()).searchParams.get("q")).toBeNull();

  // A job's conversation is the service's own page: the demo shows its line in the frame's place.
  await page.locator(".job-card", { hasText: "Free up disk on the build server" }).click();
  await expect(page.locator(".job-sheet-stage")).toHaveText("Not available in the demo.");
  await expect(page.locator("iframe")).toHaveCount(0);

  // Give anything that would call the service time to do so.
  await page.waitForTimeout(500);
  expect(sent).toEqual([]);
  expect((await requestLog(request)).map((r) => r.path)).toEqual([]);
});

test("the empty demo shows My Ideas with no active row, and bare mode only the stage", async ({ page }) => {
  await page.goto("/?demo=1&empty=1");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("My Ideas");
  await expect(page.locator(".demo-scene-row.active")).toHaveCount(0);

  await page.goto("/?demo=1&bare");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Tovrel itself");
  await expect(page.locator(".demo-sidebar")).toHaveCount(0);
});
