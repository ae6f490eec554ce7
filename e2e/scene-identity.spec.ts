import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function openLaunchPlan(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/launch-plan");
  await expect(page.getByRole("heading", { name: "Launch plan" })).toBeVisible();
}

// The review lives in the world's settings, offered to those the service lets review.
async function openIconReview(page: Page) {
  await page.goto("/acme");
  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Scene settings" }).click();
  await page.getByRole("dialog", { name: "Settings" }).getByRole("button", { name: /^Icons/ }).click();
  await expect(page.getByRole("region", { name: "Icons" })).toBeVisible();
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
  const reports = await logged(request, (log) => log.filter((r) => r.path === "/api/icons/searches").map((r) => r.body), 1);
  expect(reports).toEqual([{ query: "alarm", results: 1, picked: "bell", drew: false, client: "desktop" }]);

  // Opening and closing without typing reports nothing.
  await page.getByRole("button", { name: "Change icon" }).click();
  await page.keyboard.press("Escape");
  await expect(picker).toBeHidden();
  await page.waitForTimeout(300);
  expect((await requestLog(request)).filter((r) => r.path === "/api/icons/searches")).toHaveLength(1);
});

test("drawing an icon: the drawing is picked by its address, a named icon then clears it, one report each", async ({ page, request }) => {
  await openLaunchPlan(page, request);
  const picker = page.getByRole("dialog", { name: "Choose an icon" });
  await page.getByRole("button", { name: "Change icon" }).click();
  const search = picker.getByRole("searchbox", { name: "Search icons" });
  await search.fill("r");
  await expect(picker.getByRole("button", { name: /^Draw/ })).toHaveCount(0);
  await search.fill("rocket");
  await picker.getByRole("button", { name: "Draw “rocket”" }).click();
  const drawn = picker.getByRole("button", { name: "Drawn for “rocket”" });
  await expect(drawn).toHaveCount(2);
  // The same words again offer no second drawing.
  await expect(picker.getByRole("button", { name: "Draw “rocket”" })).toHaveCount(0);
  await drawn.first().click();
  await expect(picker).toBeHidden();

  await expect.poll(async () => (await puts(request)).length).toBe(1);
  const [{ iconUrl }] = (await puts(request)) as { iconUrl: string }[];
  expect(iconUrl).toMatch(/\/icons\/drawn\/[0-9a-f]{16}\.svg$/);
  await expect(page.locator(".scene-nav-identity .scene-icon-drawn")).toBeVisible();
  const draws = (await requestLog(request)).filter((r) => r.method === "POST" && r.path === "/api/icons/draw").map((r) => r.body);
  expect(draws).toEqual([{ sceneId: "scn_launch", query: "rocket" }]);

  await page.getByRole("button", { name: "Change icon" }).click();
  await search.fill("bell");
  await picker.getByRole("button", { name: "bell", exact: true }).click();
  await expect.poll(() => puts(request)).toEqual([{ iconUrl }, { iconName: "bell", iconUrl: null }]);
  await expect(page.locator(".scene-nav-identity .scene-icon-drawn")).toHaveCount(0);
  const reports = await logged(request, (log) => log.filter((r) => r.path === "/api/icons/searches").map((r) => r.body as Record<string, unknown>), 2);
  expect(reports).toEqual([
    { query: "rocket", results: 0, picked: expect.stringMatching(/^drawn:[0-9a-f]{16}$/) as unknown, drew: true, client: "desktop" },
    { query: "bell", results: 1, picked: "bell", drew: false, client: "desktop" },
  ]);
});

test("changes made while a save is on its way go together after it, last value per key", async ({ page, request }) => {
  await openLaunchPlan(page, request);
  expect((await request.post("/__test/hold", { data: { method: "PUT", path: "/api/scenes/scn_launch", times: 1 } })).ok()).toBe(true);
  await page.getByRole("button", { name: "Change icon" }).click();
  const picker = page.getByRole("dialog", { name: "Choose an icon" });
  await picker.getByRole("button", { name: "Green" }).click();
  await picker.getByRole("button", { name: "Orange" }).click();
  await picker.getByRole("button", { name: "Blue" }).click();
  await picker.getByRole("button", { name: "star", exact: true }).click();
  await page.waitForTimeout(300);
  expect(await puts(request)).toEqual([{ tint: "22c55e" }]);
  expect((await request.delete("/__test/hold")).ok()).toBe(true);
  await expect.poll(() => puts(request)).toEqual([{ tint: "22c55e" }, { tint: "3b82f6", iconName: "star" }]);
  // The first answer (Green, no star) never shows over the newer choices.
  await page.getByRole("button", { name: "Change icon" }).click();
  await expect(picker.getByRole("button", { name: "Blue" })).toHaveAttribute("aria-pressed", "true");
  await expect(picker.getByRole("button", { name: "star", exact: true })).toHaveAttribute("aria-pressed", "true");
});

// Everything a script, an event handler, a linked image, a style import or an embedded page could fetch.
const HOSTILE_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 24 24" onload="fetch(\'/api/icons/canary?onload\')">' +
  "<script>fetch('/api/icons/canary?script')</script>" +
  "<style>@import url('/api/icons/canary?import'); circle { fill: url('/api/icons/canary?fill#x') }</style>" +
  '<image href="/api/icons/canary?image" xlink:href="/api/icons/canary?xlink" width="4" height="4"/>' +
  '<foreignObject width="4" height="4"><iframe xmlns="http://www.w3.org/1999/xhtml" src="/api/icons/canary?frame"></iframe></foreignObject>' +
  '<circle cx="12" cy="12" r="8"/></svg>';

test("a hostile drawn icon paints in the picker and the review, and never fetches its canary", async ({ page, request }) => {
  const made = await request.post("/__test/icons", {
    data: { world: "scn_acme", drawing: { subject: "trap", words: ["trap"], status: "valid", svg: HOSTILE_SVG } },
  });
  const { url } = (await made.json()) as { url: string };
  const path = new URL(url).pathname;
  const fetched = async () => (await requestLog(request)).filter((r) => r.path === path).length;
  const canary = async () => (await requestLog(request)).filter((r) => r.path.startsWith("/api/icons/canary"));

  await openLaunchPlan(page, request);
  await page.getByRole("button", { name: "Change icon" }).click();
  const picker = page.getByRole("dialog", { name: "Choose an icon" });
  await picker.getByRole("searchbox", { name: "Search icons" }).fill("trap");
  const icon = picker.getByRole("button", { name: "trap", exact: true });
  await expect(icon.locator(".scene-icon-drawn")).toBeVisible();
  // The image itself was loaded: the mask had something to run, had it been able to.
  await expect.poll(fetched).toBeGreaterThan(0);
  await page.keyboard.press("Escape");

  await openIconReview(page);
  await expect(page.getByRole("heading", { name: "Valid, in every picker · 1" })).toBeVisible();
  await expect(page.locator(".drawn-review-sizes .scene-icon-drawn")).toHaveCount(3);
  await page.waitForTimeout(500);
  expect(await canary()).toEqual([]);
  expect(await page.locator("svg image, iframe[src*='canary'], object, embed").count()).toBe(0);
});

test("review: Valid with words, Reject, Back to waiting, and a refusal shows its text", async ({ page, request }) => {
  await request.post("/__test/icons", { data: { world: "scn_acme", drawing: { subject: "rocket", drawnBy: "Ada", usedBy: 2 } } });
  await openLaunchPlan(page, request);
  await openIconReview(page);
  await expect(page.getByRole("heading", { name: "Waiting · 1" })).toBeVisible();
  await expect(page.getByText(/^Drawn for “rocket” by Ada · .+ · on 2 scenes$/)).toBeVisible();
  const reviews = async () => (await requestLog(request)).filter((r) => r.path.endsWith("/review")).map((r) => r.body);

  await page.getByRole("textbox", { name: "Words it is found by" }).fill("Rocket, launch, ");
  await page.getByRole("button", { name: "Valid" }).click();
  await expect(page.getByRole("heading", { name: "Valid, in every picker · 1" })).toBeVisible();
  await expect(page.getByRole("heading", { name: /^Waiting/ })).toHaveCount(0);
  await expect(page.getByRole("textbox", { name: "Words it is found by" })).toHaveValue("rocket, launch");
  await expect(page.getByRole("button", { name: "Save words" })).toHaveCount(0);

  await page.getByRole("button", { name: "Reject" }).click();
  await expect(page.getByRole("heading", { name: "Rejected · 1" })).toBeVisible();
  await page.getByRole("button", { name: "Back to waiting" }).click();
  await expect(page.getByRole("heading", { name: "Waiting · 1" })).toBeVisible();
  expect(await reviews()).toEqual([
    { sceneId: "scn_acme", status: "valid", words: "Rocket, launch, " },
    { sceneId: "scn_acme", status: "rejected", words: "rocket, launch" },
    { sceneId: "scn_acme", status: "staged", words: "rocket, launch" },
  ]);

  // A member who is no reviewer: the service refuses and the row says why.
  await request.post("/__test/fail", {
    data: { method: "POST", path: (await requestLog(request)).find((r) => r.path.endsWith("/review"))!.path, status: 403, body: { error: "Only the world's owners review drawn icons." } },
  });
  await page.getByRole("button", { name: "Reject" }).click();
  await expect(page.getByText("Only the world's owners review drawn icons.")).toBeVisible();
  await expect(page.getByRole("heading", { name: "Waiting · 1" })).toBeVisible();
});
