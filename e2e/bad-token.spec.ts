import { expect, test } from "./fixtures.ts";
import { requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

test("a stored token the service rejects is cleared and the user is sent to sign in", async ({ page, request }) => {
  await seedStorage(page, { "tovrel.token": "dev_revoked" });

  await page.goto("/acme/launch-plan");

  await expect(page).toHaveURL(/\/login\?returnTo=%2Facme%2Flaunch-plan$/);
  await expect(page.getByRole("button", { name: "Sign in as Dev User" })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("tovrel.token"))).toBeNull();

  const log = await requestLog(request);
  expect(log.filter((r) => r.path === "/auth/me").map((r) => r.authorization)).toEqual(["Bearer dev_revoked"]);
  // Nothing else was asked with the rejected token.
  expect(log.filter((r) => r.path.startsWith("/api/"))).toEqual([]);
});
