import { expect, test, type Page } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function signedIn(page: Page, token: string) {
  await seedStorage(page, { "tovrel.token": token });
  await page.goto("/acme");
}

const row = (page: Page, name: string) => page.getByRole("list", { name: "Pinned" }).getByRole("button", { name, exact: true });

test("a context menu moves with the arrow keys and stays inside the window at the right and bottom", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  const viewport = page.viewportSize()!;
  // The sidebar's own menu (four entries), asked for as if at the window's bottom-right corner.
  await expect(row(page, "Operations")).toBeVisible();
  await page.locator(".sidebar-scroll").evaluate((element, at) => {
    element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: at.x, clientY: at.y }));
  }, { x: viewport.width - 2, y: viewport.height - 2 });
  const menu = page.locator(".ctx-menu-floating");
  await expect(menu).toBeVisible();
  const box = (await menu.boundingBox())!;
  expect(box.x + box.width).toBeLessThanOrEqual(viewport.width - 8 + 0.5);
  expect(box.y + box.height).toBeLessThanOrEqual(viewport.height - 8 + 0.5);
  expect(box.x).toBeGreaterThanOrEqual(8);

  const active = menu.locator(".ctx-menu-item.active");
  await expect(active).toHaveText("New scene");
  await page.keyboard.press("ArrowDown");
  await expect(active).toHaveText("New private scene");
  await page.keyboard.press("ArrowDown");
  await expect(active).toHaveText("New group");
  await page.keyboard.press("ArrowDown");
  await expect(active).toHaveText("New scene");
  await page.keyboard.press("ArrowUp");
  await expect(active).toHaveText("New group");
  await page.keyboard.press("Escape");
  await expect(menu).toHaveCount(0);
});

test("a toast leaves after its time", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  const recent = page.getByRole("list", { name: "Recent" });
  await recent.getByText("Quick notes").hover();
  await recent.getByRole("button", { name: "Pin" }).click();
  const pill = page.locator(".toast-stack .toast-pill");
  await expect(pill).toHaveText("Pinned to Acme Works");
  const shownAt = Date.now();
  await expect(pill).toHaveCount(0, { timeout: 5_000 });
  expect(Date.now() - shownAt).toBeGreaterThan(1_500);
});

test("a message posted by another window to the account sheet changes nothing", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  await page.locator(".sidebar-account").click();
  await page.getByRole("menuitem", { name: /Account settings/ }).click();
  const frame = page.locator("iframe.account-frame");
  await expect(frame).toBeVisible();
  await expect(page.frameLocator("iframe.account-frame").getByRole("heading", { name: "Account" })).toBeVisible();

  // The page itself (not the sheet's frame) posts the account page's messages.
  await page.evaluate(() => {
    window.postMessage({ type: "tovrel:close" }, "*");
    window.postMessage({ type: "tovrel:signed-out" }, "*");
  });
  await page.waitForTimeout(500);
  await expect(frame).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("tovrel.token"))).not.toBeNull();

  // The sheet's own frame is heard.
  await page.frameLocator("iframe.account-frame").getByRole("button", { name: "Close settings" }).click();
  await expect(frame).toHaveCount(0);
});
