import { expect, test, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function signedIn(page: Page, token: string) {
  await seedStorage(page, { "tovrel.token": token });
  await page.goto("/acme");
}

const row = (page: Page, name: string) => page.getByRole("list", { name: "Pinned" }).getByRole("button", { name, exact: true });
const toast = (page: Page) => page.locator(".toast-stack");
const picker = (page: Page) => page.locator(".card-sheet.move-sheet.open");
const place = (page: Page, name: string | RegExp) => picker(page).getByRole("button", { name });

async function openPicker(page: Page, scene: string, item: "Move to…" | "Copy to…") {
  await row(page, scene).click({ button: "right" });
  await page.getByRole("menuitem", { name: item }).click();
  await expect(picker(page)).toBeVisible();
  await expect(picker(page).getByRole("textbox", { name: "Search places" })).toBeFocused();
}

test("a move inside the world asks who gains access, with Move focused", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  await openPicker(page, "Operations", "Move to…");
  await place(page, /^Hiring/).click();
  await picker(page).getByRole("button", { name: "Move to Hiring" }).click();
  await expect(picker(page)).toBeHidden();

  const dialog = page.getByRole("dialog", { name: "Who can see it" });
  await expect(dialog.getByRole("heading", { level: 2 })).toHaveText("Move “Operations” into Hiring?");
  await expect(dialog.getByRole("region", { name: "Gains access" })).toContainText("Noor Haddad");
  await expect(dialog.getByRole("button", { name: "Move" })).toBeFocused();
  await page.keyboard.press("Enter");
  await expect(dialog).toBeHidden();
  await expect(toast(page)).toContainText("Moved into Hiring");
  const moves = (await requestLog(request)).filter((r) => r.path === "/api/scenes/scn_ops/move").map((r) => r.body);
  expect(moves).toEqual([
    { target_parent_id: "scn_hiring", within_world: true },
    { target_parent_id: "scn_hiring", within_world: true, confirm: true },
  ]);
});

test("a move to another world lists who would lose access and adds them on request", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  await openPicker(page, "Press kit", "Move to…");
  await place(page, /^Side Studio/).click();
  await picker(page).getByRole("radio", { name: /Disconnect/ }).check();
  await picker(page).getByRole("button", { name: "Move to Side Studio" }).click();
  const lose = picker(page).getByRole("region", { name: "Would lose access" });
  await expect(lose).toContainText("Ada Park");
  await expect(picker(page).getByRole("button", { name: "Move to Side Studio" })).toBeDisabled();
  await lose.getByRole("button", { name: "Move and add them to Side Studio" }).click();
  await expect(picker(page)).toBeHidden();
  await expect(toast(page)).toContainText("Moved to Side Studio");
  await expect(page).toHaveURL(/\/studio\/press-kit/);
  const moves = (await requestLog(request)).filter((r) => r.path === "/api/scenes/scn_press/move").map((r) => r.body);
  expect(moves).toEqual([
    { target_parent_id: "scn_studio", account_asset_policy: "disconnect", grant_access: false },
    { target_parent_id: "scn_studio", account_asset_policy: "disconnect", grant_access: true },
  ]);
});

test("copying offers other worlds only", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  await openPicker(page, "Hiring", "Copy to…");
  await expect(picker(page).getByRole("textbox", { name: "Search places" })).toHaveAttribute("placeholder", "Search worlds");
  await expect(picker(page).getByText(/Top of/)).toHaveCount(0);
  await expect(place(page, /^Operations/)).toHaveCount(0);
  await place(page, /^Side Studio/).click();
  await picker(page).getByRole("button", { name: "Copy to Side Studio" }).click();
  await expect(toast(page)).toContainText("Copied to Side Studio");
  const copies = (await requestLog(request)).filter((r) => r.path === "/api/scenes/scn_hiring/copy").map((r) => r.body);
  expect(copies).toEqual([{ target_world_id: "scn_studio" }]);
});

test("blocked places: its own parent, nesting, scenes that hold scenes, and a flat search of other worlds", async ({ page, request }) => {
  await signedIn(page, await devToken(request));
  await openPicker(page, "Launch plan", "Move to…");
  await expect(place(page, /^Top of Acme Works/)).toBeDisabled();
  await expect(place(page, /^Top of Acme Works/)).toContainText("It's here");
  // Launch plan holds two levels: no scene of the world has room for it.
  await expect(place(page, /^Operations/)).toContainText("No room for it and the 2 levels inside it");
  await expect(place(page, /^Website/)).toHaveCount(0);
  await expect(place(page, /^Side Studio/)).toContainText("It holds scenes: move them out first");
  await expect(place(page, /^Side Studio/)).toBeDisabled();

  await picker(page).getByRole("textbox", { name: "Search places" }).fill("sketch");
  const sketches = place(page, /^Sketches/);
  await expect(sketches).toContainText("Side Studio · It holds scenes: move them out first");
  await expect(sketches).toBeDisabled();
  await expect(picker(page).getByRole("button", { name: "Pick where it goes" })).toBeDisabled();
  const reads = (await requestLog(request)).filter((r) => r.method === "GET" && /^\/api\/scenes\/scn_(studio|harbor)\/children$/.test(r.path));
  expect(reads.map((r) => r.path).sort()).toEqual(["/api/scenes/scn_harbor/children", "/api/scenes/scn_studio/children"]);
});
