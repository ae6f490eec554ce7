import { expect, test, type APIRequestContext, type Page } from "@playwright/test";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function openLaunchPlan(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/launch-plan");
  await expect(page.getByRole("heading", { name: "Launch plan" })).toBeVisible();
}

const puts = async (request: APIRequestContext) =>
  (await requestLog(request)).filter((r) => r.method === "PUT" && r.path === "/api/scenes/scn_launch").map((r) => r.body);

test("rename in place: Enter saves once, Escape saves nothing", async ({ page, request }) => {
  await openLaunchPlan(page, request);
  await page.getByRole("heading", { name: "Launch plan" }).click();
  await page.getByRole("textbox", { name: "Scene name" }).fill("Launch week");
  await page.keyboard.press("Enter");
  await expect(page.getByRole("heading", { name: "Launch week" })).toBeVisible();

  await page.getByRole("heading", { name: "Launch week" }).click();
  await page.getByRole("textbox", { name: "Scene name" }).fill("Something else");
  await page.keyboard.press("Escape");
  await expect(page.getByRole("heading", { name: "Launch week" })).toBeVisible();
  await page.waitForTimeout(300);
  expect(await puts(request)).toEqual([{ name: "Launch week" }]);
});

test("the icon picker: tints keep it open, a named icon saves and closes, one search report", async ({ page, request }) => {
  await openLaunchPlan(page, request);
  await page.getByRole("button", { name: "Change icon" }).click();
  const picker = page.getByRole("dialog", { name: "Choose an icon" });
  await picker.getByRole("searchbox", { name: "Search icons" }).fill("alarm");
  await expect(picker.getByRole("button", { name: "bell", exact: true })).toBeVisible();
  await picker.getByRole("button", { name: "Green" }).click();
  await expect(picker).toBeVisible();
  await picker.getByRole("button", { name: "bell", exact: true }).click();
  await expect(picker).toBeHidden();

  await expect.poll(() => puts(request)).toEqual([{ tint: "22c55e" }, { iconName: "bell" }]);
  const reports = (await requestLog(request)).filter((r) => r.path === "/api/icons/searches").map((r) => r.body);
  expect(reports).toEqual([{ query: "alarm", results: 1, picked: "bell", drew: false, client: "desktop" }]);

  // Opening and closing without typing reports nothing.
  await page.getByRole("button", { name: "Change icon" }).click();
  await page.keyboard.press("Escape");
  await expect(picker).toBeHidden();
  await page.waitForTimeout(300);
  expect((await requestLog(request)).filter((r) => r.path === "/api/icons/searches")).toHaveLength(1);
});
