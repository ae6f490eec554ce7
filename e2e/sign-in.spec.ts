import { expect, test } from "./fixtures.ts";
import { requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

test("a visit without a session signs in on the service's page and comes back signed in", async ({ page, request }) => {
  await page.goto("/acme?asset=ast_brief");

  await expect(page).toHaveURL(/\/login\?returnTo=%2Facme%3Fasset%3Dast_brief$/);
  await page.getByRole("button", { name: "Sign in as Dev User" }).click();

  // Back on the page it started from, signed in, with the token taken out of the address.
  await expect(page.getByText("Acme Works").first()).toBeVisible();
  await expect(page).not.toHaveURL(/token=/);
  expect(new URL(page.url()).pathname).toMatch(/^\/acme/);
  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));
  expect(token).toMatch(/^dev_/);

  const log = await requestLog(request);
  const me = log.filter((r) => r.path === "/auth/me");
  expect(me.length).toBeGreaterThan(0);
  expect(me.every((r) => r.authorization === `Bearer ${token}`)).toBe(true);
  expect(log.find((r) => r.path === "/api/worlds")?.authorization).toBe(`Bearer ${token}`);
});

test("signed in as one account, a sign-in this tab started for another completes with no question", async ({ page, request, baseURL }) => {
  const ada = ((await (await request.post("/__test/token", { data: { userId: "usr_ada" } })).json()) as { token: string }).token;
  await seedStorage(page, { "tovrel.token": ada, "tovrel.server": baseURL! });
  const questions: string[] = [];
  page.on("dialog", (dialog) => {
    questions.push(dialog.message());
    void dialog.dismiss();
  });
  await page.goto("/acme");
  await page.locator(".sidebar-account").click();
  await page.getByRole("menuitem", { name: /Add account/ }).click();
  await page.getByLabel("Server").fill(baseURL!);
  await page.getByRole("button", { name: "Continue" }).click();

  await page.getByRole("button", { name: "Sign in as Dev User" }).click();
  await expect(page.getByText("Acme Works").first()).toBeVisible();
  await expect(page).not.toHaveURL(/token=/);
  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));
  expect([questions, token === ada, token]).toEqual([[], false, expect.stringMatching(/^dev_/)]);
});
