import { expect, test } from "./fixtures.ts";
import { requestLog, resetService } from "./support.ts";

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
