import { expect, test } from "./fixtures.ts";
import { hostCalls, installHostBridge, resetService } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const UPDATE = { version: "2.0.0", current_version: "1.9.11", body: "Faster sync", date: "2026-12-01" };

test("an update found in the host is offered, and Restart installs it", async ({ page }) => {
  await page.clock.install();
  await installHostBridge(page, {
    update_check: { value: UPDATE },
    update_download: { value: null },
    update_auto_install: { value: false },
    // The host ends the process while it installs.
    update_install: { never: true },
  });
  await page.goto("/home");
  await expect(page.getByRole("heading", { name: "Sign in." })).toBeVisible();
  expect((await hostCalls(page)).map((call) => call.name)).not.toContain("update_check");

  await page.clock.fastForward(8_000);
  const pill = page.locator(".update-pill");
  await expect(pill).toHaveText(/Tovrel 2\.0\.0 is ready/);
  await expect(pill).toHaveAttribute("role", "status");
  const updates = (await hostCalls(page)).map((call) => call.name).filter((name) => name.startsWith("update_"));
  expect(updates).toEqual(["update_check", "update_download", "update_auto_install"]);

  await page.getByRole("button", { name: "Restart to update" }).click();
  await expect(pill).toHaveText("Installing 2.0.0…");
  expect((await hostCalls(page)).map((call) => call.name)).toContain("update_install");
});

test("a failed download shows no pill", async ({ page }) => {
  await page.clock.install();
  await installHostBridge(page, { update_check: { value: UPDATE }, update_download: { error: "update signature does not verify" } });
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  await page.goto("/home");
  await page.clock.fastForward(8_000);
  await expect.poll(() => errors.some((text) => text.includes("[updater]"))).toBe(true);
  await expect(page.locator(".update-pill")).toHaveCount(0);
});
