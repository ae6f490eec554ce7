import { expect, test, type APIRequestContext, type Frame, type Page } from "./fixtures.ts";
import { addHostileFrames, devToken, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function openCell(page: Page, request: APIRequestContext, name: string) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/launch-plan");
  await page.locator(".scene-pane [data-cell-slot]").getByRole("button", { name, exact: true }).click();
  return page.getByRole("dialog", { name });
}

const patchesOf = async (request: APIRequestContext, cellId: string): Promise<LoggedRequest[]> =>
  (await requestLog(request)).filter((r) => r.method === "PATCH" && r.path === `/api/scenes/scn_launch/assets/${cellId}`);

function renderFrame(page: Page, cellId: string): Frame {
  const frame = page.frames().find((candidate) => candidate.url().includes(`/api/widgets/${cellId}/render`));
  if (!frame) throw new Error("the cell's page is not framed");
  return frame;
}

test("a note opens in its experience frame; typing saves a draft and closing commits it", async ({ page, request }) => {
  const sheet = await openCell(page, request, "Launch brief");
  const editor = page.frameLocator('iframe[title="Launch brief"]').getByRole("textbox", { name: "Note" });
  await expect(editor).toHaveValue(/Ship the new site/);
  // The frame is sandboxed without same-origin: its document cannot reach the page's storage.
  expect(await page.locator('iframe[title="Launch brief"]').getAttribute("sandbox")).not.toContain("allow-same-origin");

  await editor.press("End");
  await editor.pressSequentially(" Now.");
  await expect.poll(async () => (await patchesOf(request, "ast_brief")).length, { timeout: 5_000 }).toBe(1);
  const [draft] = await patchesOf(request, "ast_brief");
  expect(draft.body).toMatchObject({ commit: false, fields: { content: "# Launch brief\n\nShip the new site on **Friday**. Now." } });
  expect(draft.body).not.toHaveProperty("name");
  expect(draft.authorization).toMatch(/^Bearer dev_/);
  await expect(page.frameLocator('iframe[title="Launch brief"]').getByRole("status")).toHaveText("Saved");

  await sheet.getByRole("button", { name: "Close" }).click();
  await expect(sheet).toHaveCount(0);
  await expect.poll(async () => (await patchesOf(request, "ast_brief")).map((p) => (p.body as { commit: boolean }).commit)).toEqual([false, true]);
});

test("a framed cell shows the toolbar its page announces, and an action that asks first runs only when confirmed", async ({ page, request }) => {
  const sheet = await openCell(page, request, "Milestones");
  const toolbar = sheet.getByRole("toolbar", { name: "Cell toolbar" });
  await expect(toolbar.getByRole("button")).toHaveText(["", "", "Archive done"]);
  await toolbar.getByRole("button", { name: "Refresh" }).click();
  await expect(page.frameLocator('iframe.sheet-webview-iframe[title="Milestones"]').getByRole("status")).toHaveText("Ran refresh");

  await toolbar.getByRole("button", { name: "Archive done" }).click();
  const confirm = page.getByRole("dialog", { name: "Archive finished rows?" });
  await expect(confirm).toContainText("They leave the table.");
  const actions = async () => (await requestLog(request)).filter((r) => r.path.startsWith("/api/assets/ast_milestones/actions/"));
  expect(await actions()).toEqual([]);
  await confirm.getByRole("button", { name: "Archive done" }).click();
  await expect(confirm).toHaveCount(0);
  await expect.poll(async () => (await actions()).map((r) => [r.path, (r.body as { scene_id: string }).scene_id])).toEqual([
    ["/api/assets/ast_milestones/actions/archive-done", "scn_launch"],
  ]);
});

test("a frame's navigation opens web addresses only, and only when the frame itself asks", async ({ page, request, context, baseURL }) => {
  const sheet = await openCell(page, request, "Milestones");
  await expect(sheet.getByRole("button", { name: "Refresh" })).toBeVisible();
  const opened: string[] = [];
  context.on("page", (popup) => opened.push(popup.url()));
  const frame = renderFrame(page, "ast_milestones");

  await frame.evaluate(() => parent.postMessage({ type: "tovrel:navigate", url: "javascript:alert(document.domain)" }, "*"));
  await frame.evaluate(() => parent.postMessage({ type: "tovrel:navigate", url: " JavaScript:alert(1)" }, "*"));
  await page.evaluate(() => window.postMessage({ type: "tovrel:navigate", url: "https://other-window.test/" }, "*"));
  // Frames that are not the cell's, of another origin and of the service's, ask again and again.
  await addHostileFrames(page, baseURL, `repeatMs=100&navigate=${encodeURIComponent("https://hostile.test/")}`);
  await page.waitForTimeout(300);
  expect(opened).toEqual([]);
  await expect(page).toHaveURL(/\/acme\/launch-plan/);

  // The same road with a web address from the frame does open a window, so the check above can fail.
  const popup = context.waitForEvent("page");
  await frame.evaluate(() => parent.postMessage({ type: "tovrel:navigate", url: "https://example.test/from-frame" }, "*"));
  await popup;
  expect(opened).toHaveLength(1);
});

test("find in a note counts its matches, steps with Enter and closes with Escape", async ({ page, request }) => {
  const sheet = await openCell(page, request, "Copy check");
  await expect(page.frameLocator('iframe[title="Copy check"]').getByRole("textbox", { name: "Note" })).toHaveValue(/footer copy/);
  await sheet.getByRole("heading", { name: "Copy check" }).click();
  await page.keyboard.press("Control+f");
  const input = sheet.getByRole("textbox", { name: "Find in this cell" });
  await expect(input).toBeFocused();
  await input.fill("copy");
  const count = sheet.locator(".cell-find-count");
  await expect(count).toHaveText("1/3");
  await expect(page).toHaveURL(/[?&]find=copy/);
  await input.press("Enter");
  await expect(count).toHaveText("2/3");
  await expect(page.frameLocator('iframe[title="Copy check"]').getByText("Match 2 of 3")).toBeVisible();
  await input.press("Escape");
  await expect(sheet.getByRole("search")).toHaveCount(0);
  await expect(sheet).toBeVisible();
  await expect(page).not.toHaveURL(/[?&]find=/);
});
