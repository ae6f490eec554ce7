import { expect, test, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const tile = (page: Page) => page.locator(".schedule-tile", { hasText: "Queue report" });

test("a schedule's tile counts down to its next run, and Run Now shows the run going and then done", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/operations");
  await expect(tile(page)).toContainText("Every day at 07:00 (UTC)");
  await expect(tile(page)).toContainText("3 runs · 1 failed");
  await expect(tile(page).locator(".schedule-tile-error")).toHaveText("✕ The queue service did not answer.");

  // Under 150 s away the countdown moves every second.
  expect((await request.post("/__test/schedules", { data: { id: "sub_ops_report", nextInSeconds: 118 } })).ok()).toBe(true);
  const countdown = tile(page).locator(".schedule-tile-countdown");
  await expect(countdown).toHaveText(/^in 11\ds$/);
  const first = await countdown.textContent();
  await expect(countdown).not.toHaveText(first!, { timeout: 2500 });

  await tile(page).getByRole("button", { name: "Schedule actions" }).click();
  await page.getByRole("menuitem", { name: "View Runs" }).click();
  const sheet = page.getByRole("dialog", { name: "Queue report" });
  await expect(sheet.locator(".schedule-run")).toHaveCount(3);
  await expect(sheet.locator(".schedule-run.failed")).toHaveCount(1);

  await sheet.getByRole("button", { name: "Run Now" }).click();
  await expect(sheet.locator(".schedule-run.running")).toHaveCount(1);
  await expect(sheet.locator(".schedule-run.running")).toHaveCount(0, { timeout: 8000 });
  await expect(sheet.locator(".schedule-run")).toHaveCount(4);
  await expect(sheet.locator(".schedule-run.done")).toHaveCount(3);

  const triggers = (await requestLog(request)).filter((r) => r.method === "POST" && r.path.endsWith("/trigger"));
  expect(triggers.map((r) => [r.path, r.body])).toEqual([["/api/subscriptions/sub_ops_report/trigger", {}]]);
});
