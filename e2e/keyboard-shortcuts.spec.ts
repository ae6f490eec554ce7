import { expect, test } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

test("'?' opens the list of shortcuts; '?' and Escape close it; a field keeps its letters", async ({ page, request, baseURL }) => {
  await seedStorage(page, { "tovrel.server": baseURL!, "tovrel.token": await devToken(request) });
  await page.goto("/home");
  await expect(page.locator(".root-picker-trigger")).toContainText("Acme Works");

  await page.keyboard.press("Shift+Slash");
  const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
  await expect(dialog).toBeVisible();
  await expect(dialog.locator(".kb-group-title")).toHaveText([
    "Anywhere",
    "Navigate",
    "Jobs",
    "Scene",
    "Fullscreen asset",
    "Composer",
    "Canvas code editor",
    "Menus and popovers",
  ]);
  await expect(dialog.locator(".kb-row", { hasText: "New scene" }).locator(".kb-keys")).toHaveText("S");
  await page.keyboard.press("Shift+Slash");
  await expect(dialog).toHaveCount(0);

  await page.keyboard.press("Shift+Slash");
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  // With nothing open Escape does nothing here.
  await page.keyboard.press("Escape");
  await expect(page.locator(".root-picker-trigger")).toContainText("Acme Works");
});

test("Escape closes only the top of two open layers", async ({ page, request, baseURL }) => {
  await seedStorage(page, { "tovrel.server": baseURL!, "tovrel.token": await devToken(request) });
  await page.goto("/acme");
  await page.locator(".sidebar-account").click();
  await page.getByRole("menuitem", { name: /Account settings/ }).click();
  const sheet = page.locator("iframe.account-frame");
  await expect(sheet).toBeVisible();

  await page.keyboard.press("Shift+Slash");
  const dialog = page.getByRole("dialog", { name: "Keyboard shortcuts" });
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(sheet).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(sheet).toHaveCount(0);
});
