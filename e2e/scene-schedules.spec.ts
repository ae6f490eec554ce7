import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const card = (page: Page) => page.locator(".schedule-section .schedule-tile").filter({ hasText: "Queue report" });
async function chooseAction(page: Page, action: string) {
  await card(page).getByRole("button", { name: "Schedule actions" }).click();
  // The card's menu is drawn on the page's top layer, not inside the card.
  await page.getByRole("menu").getByRole("menuitem", { name: action }).click();
}
const sent = async (request: APIRequestContext, method: string, path: string) =>
  (await requestLog(request)).filter((r) => r.method === method && r.path === path);

async function openOperations(page: Page, request: APIRequestContext) {
  // No job brought back beside the page: the schedules stay in full view.
  await seedStorage(page, { "tovrel.token": await devToken(request), "tovrel.sceneJobs": JSON.stringify({ scn_ops: null }) });
  await page.goto("/acme/operations");
  await expect(page.locator(".schedule-section")).toBeVisible();
}

test("Run Now triggers the schedule, pulses its card and brings in the new run", async ({ page, request }) => {
  await openOperations(page, request);
  const before = (await sent(request, "GET", "/api/scenes/scn_ops/fetch")).length;

  await chooseAction(page, "Run Now");
  await expect(card(page)).toHaveClass(/\bpulse\b/);
  await expect.poll(async () => (await sent(request, "POST", "/api/subscriptions/sub_ops_report/trigger")).map((r) => r.body)).toEqual([{}]);
  await expect.poll(async () => (await sent(request, "GET", "/api/scenes/scn_ops/fetch")).length).toBeGreaterThan(before);
  // The pulse ends on its own.
  await expect(card(page)).not.toHaveClass(/\bpulse\b/, { timeout: 6_000 });
});

test("deleting a schedule asks first; declining sends nothing, accepting removes it", async ({ page, request }) => {
  await openOperations(page, request);
  const questions: string[] = [];
  page.once("dialog", (dialog) => {
    questions.push(dialog.message());
    void dialog.dismiss();
  });
  await chooseAction(page, "Delete");
  expect(questions).toEqual(['Delete "Queue report"? This stops all future runs.']);
  await expect(card(page)).toBeVisible();
  expect(await sent(request, "DELETE", "/api/subscriptions/sub_ops_report")).toHaveLength(0);

  page.once("dialog", (dialog) => void dialog.accept());
  await chooseAction(page, "Delete");
  await expect.poll(async () => (await sent(request, "DELETE", "/api/subscriptions/sub_ops_report")).length).toBe(1);
  await expect(page.locator(".schedule-section")).toHaveCount(0);
});
