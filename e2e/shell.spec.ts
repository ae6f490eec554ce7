import { expect, test, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function signedIn(page: Page, token: string, path = "/home") {
  await seedStorage(page, { "tovrel.token": token });
  await page.goto(path);
}

const tree = (page: Page) => page.getByRole("list", { name: "Pinned" });
const row = (page: Page, name: string) => tree(page).getByRole("button", { name, exact: true });
const toast = (page: Page) => page.locator(".toast-stack");

test("the most recent world opens, its tree lists the scenes, and a scene's address survives Back", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  await expect(page).toHaveURL(/\/acme$/);
  await expect(page.locator(".root-picker-trigger")).toContainText("Acme Works");
  await expect(row(page, "Launch plan")).toBeVisible();
  await expect(row(page, "Operations")).toBeVisible();
  await expect(row(page, "Hiring")).toBeVisible();
  await expect(page.getByRole("list", { name: "Recent" })).toContainText("Quick notes");

  await row(page, "Operations").click();
  await expect(page).toHaveURL(/\/acme\/operations(\?job=[^&]+)?$/);
  await expect(page.getByRole("heading", { name: "Operations" })).toBeVisible();
  await page.goBack();
  await expect(page).toHaveURL(/\/acme$/);
  await expect(row(page, "Operations")).not.toHaveClass(/active/);
});

test("pinning from Recent says where it went; a refused pin says so and puts the scene back", async ({ page, request }) => {
  await signedIn(page, await devToken(request), "/acme");
  const recent = page.getByRole("list", { name: "Recent" });
  await recent.getByText("Quick notes").hover();
  await recent.getByRole("button", { name: "Pin" }).click();
  await expect(toast(page)).toContainText("Pinned to Acme Works");
  await expect(row(page, "Quick notes")).toBeVisible();
  const sent = await logged(request, (log) => log.filter((r) => r.method === "PUT" && r.path === "/api/scenes/scn_notes"), 1);
  expect(sent.map((r) => r.body)).toEqual([{ settings: { pinned: true } }]);

  // Unpinning is refused: the scene goes back where the service keeps it.
  await request.post("/__test/fail", { data: { method: "PUT", path: "/api/scenes/scn_ops", status: 500 } });
  await row(page, "Operations").click({ button: "right" });
  await page.getByRole("menuitem", { name: "Unpin" }).click();
  await expect(toast(page)).toContainText("Couldn't unpin scene");
  await expect(row(page, "Operations")).toBeVisible();
  await expect(page.getByRole("list", { name: "Recent" })).toHaveCount(0);
});

test("a drop that would make a fourth level is refused; a drop beside a row moves it", async ({ page, request }) => {
  await signedIn(page, await devToken(request), "/acme");
  // Launch plan holds two levels: under Operations it would reach a fourth.
  await row(page, "Launch plan").dragTo(row(page, "Operations"));
  await page.waitForTimeout(300);
  expect((await requestLog(request)).filter((r) => r.path.endsWith("/move"))).toEqual([]);

  const ops = row(page, "Operations");
  const box = (await ops.boundingBox())!;
  await row(page, "Hiring").dragTo(ops, { targetPosition: { x: box.width / 2, y: 2 } });
  await expect.poll(async () => (await requestLog(request)).filter((r) => r.path === "/api/scenes/scn_hiring/move").length).toBe(1);
  const move = (await requestLog(request)).find((r) => r.path === "/api/scenes/scn_hiring/move")!;
  expect(move.body).toEqual({ target_parent_id: "scn_acme", within_world: true, order: ["scn_launch", "scn_hiring", "scn_ops", "scn_press"] });
});

test("⌘G on two picked scenes groups them", async ({ page, request }) => {
  await signedIn(page, await devToken(request), "/acme");
  await row(page, "Operations").click({ modifiers: ["Control"] });
  await row(page, "Hiring").click({ modifiers: ["Control"] });
  await expect(page.locator(".scene-pick-hint")).toContainText("2 picked");
  await page.keyboard.press("Control+g");
  await expect(toast(page)).toContainText("Grouped 2 scenes");
  await expect(page).toHaveURL(/\/acme\/new-group$/);
  await expect(row(page, "New group")).toBeVisible();
  await expect(row(page, "Operations")).toBeVisible();
  await expect(row(page, "Hiring")).toBeVisible();
  const rows = await tree(page).getByRole("button").allTextContents();
  expect(rows.indexOf("New group")).toBeLessThan(rows.indexOf("Operations"));
});

test("New world creates a world and the picker shows it", async ({ page, request }) => {
  await signedIn(page, await devToken(request), "/acme");
  await page.locator(".root-picker-trigger").click();
  await page.getByRole("button", { name: "New world" }).click();
  const sheet = page.getByRole("dialog", { name: "New world" });
  await sheet.getByPlaceholder("World name").fill("Research Lab");
  await expect.poll(async () => (await requestLog(request)).filter((r) => r.path === "/api/suggest-icon").length).toBe(1);
  await sheet.getByRole("button", { name: "Create world" }).click();
  await expect(page).toHaveURL(/\/research-lab$/);
  await expect(page.locator(".root-picker-trigger")).toContainText("Research Lab");
  const created = (await requestLog(request)).find((r) => r.method === "POST" && r.path === "/api/worlds")!;
  expect(created.body).toMatchObject({ name: "Research Lab", iconName: "flask" });
  await page.locator(".root-picker-trigger").click();
  await expect(page.getByRole("menu", { name: "Worlds" })).toContainText("Research Lab");
});

test("the sidebar collapses below its threshold and stays collapsed after a reload", async ({ page, request }) => {
  await page.setViewportSize({ width: 1200, height: 800 });
  await signedIn(page, await devToken(request), "/acme");
  const divider = page.getByRole("separator", { name: "Resize sidebar" });
  await expect(divider).toHaveAttribute("aria-valuenow", "264");
  const box = (await divider.boundingBox())!;
  await page.mouse.move(box.x + 3, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(150, box.y + 200, { steps: 4 });
  await expect(divider).toHaveAttribute("aria-valuenow", "180");
  await page.mouse.move(100, box.y + 200, { steps: 4 });
  await page.mouse.up();
  await expect(divider).toHaveAttribute("aria-valuenow", "60");
  await page.reload();
  await expect(page.getByRole("separator", { name: "Resize sidebar" })).toHaveAttribute("aria-valuenow", "60");
  expect(await page.evaluate(() => [localStorage.getItem("tovrel.sidebarCollapsed"), localStorage.getItem("tovrel.sidebarWidth")])).toEqual([
    "1",
    "264",
  ]);
});

test("at 700 px the drawer opens from Show scenes and closes on choosing a scene", async ({ page, request }) => {
  await page.setViewportSize({ width: 700, height: 800 });
  await signedIn(page, await devToken(request), "/no-such-world");
  const shell = page.locator(".app-shell");
  await expect(page.getByText("Select a scene to get started.")).toBeVisible();
  await expect(page.getByRole("button", { name: "Hide sidebar" })).toHaveCount(0);
  await page.getByRole("button", { name: "Show scenes" }).click();
  await expect(shell).toHaveClass(/drawer-open/);
  await page.locator(".root-picker-trigger").click();
  await page.getByRole("menuitemradio", { name: /Acme Works/ }).click();
  await expect(shell).not.toHaveClass(/drawer-open/);

  // The world page's own sidebar button opens the drawer on a narrow window.
  await page.getByRole("button", { name: "Show sidebar" }).click();
  await expect(shell).toHaveClass(/drawer-open/);
  await row(page, "Operations").click();
  await expect(page).toHaveURL(/\/acme\/operations(\?job=[^&]+)?$/);
  await expect(shell).not.toHaveClass(/drawer-open/);
});

test("Light and Dark from the account popover set the theme and survive a reload", async ({ page, request }) => {
  await signedIn(page, await devToken(request), "/acme");
  for (const [choice, theme] of [
    ["Light", "light"],
    ["Dark", "dark"],
  ] as const) {
    await page.locator(".sidebar-account").click();
    await page.getByRole("menuitem", { name: /Appearance/ }).click();
    await page.getByRole("menuitem", { name: choice }).click();
    await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
    await page.reload();
    await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
    await expect(page.locator(".sidebar-account")).toBeVisible();
  }
});
