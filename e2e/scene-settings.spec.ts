import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

// The scene page opens its running job on arrival, so the sheet is opened from the page's menu.
async function openSettings(page: Page, request: APIRequestContext, section: string | null) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/acme/launch-plan");
  await expect(page.getByRole("heading", { name: "Launch plan", level: 1 })).toBeVisible();
  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Scene settings" }).click();
  const sheet = page.locator(".card-sheet.settings-panel.open");
  await expect(page).toHaveURL(/settings=1/);
  if (section) await sheet.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: new RegExp(`^${section}`) }).click();
  return sheet;
}

const puts = async (request: APIRequestContext) =>
  (await requestLog(request)).filter((r) => r.method === "PUT" && r.path === "/api/scenes/scn_launch").map((r) => r.body);

test("General: exact bodies, the handle replaced in the address in place, Escape sends nothing", async ({ page, request }) => {
  const sheet = await openSettings(page, request, null);
  const historyLength = await page.evaluate(() => history.length);

  const handle = sheet.getByRole("textbox", { name: "Scene handle" });
  await handle.fill("  Launch  Week 2026 ");
  await handle.press("Enter");
  await expect(handle).toHaveValue("launch-week-2026");
  await expect(page).toHaveURL(/\/acme\/launch-week-2026\?(.*&)?settings=1(&|$)/);
  expect(await page.evaluate(() => history.length)).toBe(historyLength);
  await expect(sheet.getByText(/\/acme\/launch-week-2026\. Old links keep opening it\./)).toBeVisible();

  const name = sheet.getByRole("textbox", { name: "Scene name" });
  await name.fill("Half typed");
  await name.press("Escape");
  await expect(name).toHaveValue("Launch plan");
  await expect(sheet).toBeVisible();
  await name.fill("Launch week");
  await name.press("Enter");

  const brief = sheet.getByRole("textbox", { name: "What it's for" });
  await brief.fill("Ship the site.\n");
  await sheet.getByRole("switch", { name: "Job completion alerts" }).click();

  await expect.poll(() => puts(request)).toEqual([
    { slug: "launch-week-2026" },
    { name: "Launch week" },
    { description: "Ship the site.\n" },
    { notifyOnComplete: true },
  ]);
});

test("a 700 px window shows the list, opens a page with a way back, and a wide one shows both", async ({ page, request }) => {
  await page.setViewportSize({ width: 700, height: 800 });
  const sheet = await openSettings(page, request, null);
  const nav = sheet.getByRole("navigation", { name: "Settings sections" });
  await nav.getByRole("button", { name: /Approvals/ }).click();
  await expect(sheet.getByRole("switch", { name: "Ask before actions run" })).toBeVisible();
  await expect(nav).toBeHidden();
  await expect(page).toHaveURL(/settings=approvals/);
  await sheet.getByRole("button", { name: "Back" }).click();
  await expect(nav).toBeVisible();
  await expect(page).toHaveURL(/settings=list/);

  await page.setViewportSize({ width: 1200, height: 800 });
  await expect(sheet.getByRole("textbox", { name: "Scene name" })).toBeVisible();
  await expect(nav.getByRole("button", { name: /General/ })).toHaveAttribute("aria-current", "page");
  await expect(sheet.getByRole("button", { name: "Back" })).toHaveCount(0);
});

test("approvals: saves wait for each other, a refusal moves the switch back, removing keeps what is not shown", async ({ page, request }) => {
  const token = await devToken(request);
  const rules = [{ tool: "send_email", added_at: "2026-03-05T10:00:00Z" }, { note: "from another client" }, { tool: "host_exec", prefix: "git push" }];
  await request.put("/api/scenes/scn_launch", { headers: { Authorization: `Bearer ${token}` }, data: { settings: { requireApproval: true, approvalRules: rules } } });
  const sheet = await openSettings(page, request, "Approvals");
  await request.delete("/__test/requests");
  await expect(sheet.getByText("host_exec · git push …")).toBeVisible();
  await expect(sheet.getByText('Commands starting with "git push"')).toBeVisible();

  await request.post("/__test/hold", { data: { method: "PUT", path: "/api/scenes/scn_launch", ms: 1000, times: 1 } });
  const ask = sheet.getByRole("switch", { name: "Ask before actions run" });
  await ask.click();
  await expect(ask).toHaveAttribute("aria-checked", "false");
  await sheet.getByRole("button", { name: "Remove rule 1" }).click();
  await expect(sheet.getByRole("button", { name: "Remove rule 2" })).toHaveCount(0);
  await expect.poll(async () => (await puts(request)).length, { timeout: 5000 }).toBe(2);
  const [first, second] = (await puts(request)) as { settings: Record<string, unknown> }[];
  expect(first.settings).toMatchObject({ requireApproval: false, approvalRules: rules });
  expect(second.settings).toMatchObject({ requireApproval: false, approvalRules: [rules[1], rules[2]] });

  await request.post("/__test/fail", { data: { method: "PUT", path: "/api/scenes/scn_launch", status: 403, body: { error: "Only admins can change approvals" } } });
  await ask.click();
  await expect(sheet.getByRole("alert")).toHaveText("Only admins can change approvals");
  await expect(ask).toHaveAttribute("aria-checked", "false");
});

test("sharing: publishing asks first, a refusal sends nothing, and turning off every link needs a second press", async ({ page, request }) => {
  const sheet = await openSettings(page, request, "Sharing");
  const site = sheet.getByRole("switch", { name: "Public site" });
  const host = new URL(page.url()).host;
  await expect(sheet.getByText(`Publish “Press note” at ${host}/p/launch-plan for anyone who knows the address.`)).toBeVisible();

  const asked: string[] = [];
  page.once("dialog", (dialog) => {
    asked.push(dialog.message());
    void dialog.dismiss();
  });
  await site.click();
  await expect.poll(() => asked).toEqual([`Anyone who opens ${host}/p/launch-plan will see “Press note”. Publish it?`]);
  await expect(site).toHaveAttribute("aria-checked", "false");

  page.once("dialog", (dialog) => void dialog.accept());
  await site.click();
  await expect(site).toHaveAttribute("aria-checked", "true");
  await expect(sheet.getByText(`${host}/p/launch-plan`, { exact: true })).toBeVisible();
  const publicPuts = await logged(request, (log) => log.filter((r) => r.method === "PUT" && r.path === "/api/scenes/scn_launch/public-address"), 1);
  expect(publicPuts.map((r) => r.body)).toEqual([{ on: true }]);

  await sheet.getByRole("button", { name: "Turn off all" }).click();
  await sheet.getByRole("button", { name: "Sure? Turn off all" }).click();
  await expect(sheet.getByRole("button", { name: "Done: 1 cell link turned off" })).toBeDisabled();
  await expect(site).toHaveAttribute("aria-checked", "false");
  expect((await requestLog(request)).filter((r) => r.path === "/api/scenes/scn_launch/share/unpublish").map((r) => r.method)).toEqual(["POST"]);
});

for (const timezoneId of ["Pacific/Honolulu", "Asia/Tokyo"]) {
  test.describe(`usage in ${timezoneId}`, () => {
    test.use({ timezoneId, locale: "en-US" });

    test("the month's report, its days, a chip's exact query, and a late answer dropped", async ({ page, request }) => {
      const sheet = await openSettings(page, request, "Usage");
      await expect(sheet.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: /Usage/ })).toContainText("$13");
      await expect(sheet.locator(".usage-total")).toHaveText("$12.50");
      await sheet.getByRole("button", { name: "Breakdown" }).click();
      const days = sheet.getByRole("region", { name: "By day" });
      await expect(days.locator(".usage-row").nth(2)).toContainText("Mar 5");
      await expect(days.locator(".usage-row").nth(1).locator(".usage-bar-fill")).toHaveAttribute("style", "width: 2%;");
      await expect(sheet.getByRole("region", { name: "By scene" })).toContainText("Private scenes");
      await expect(sheet.getByRole("region", { name: "By member" })).toContainText("Former member");
      const providers = sheet.getByRole("region", { name: "By provider" });
      await providers.getByRole("button", { name: /Openai/ }).click();
      await expect(providers).toContainText("Personal key");

      await sheet.getByRole("button", { name: "Week" }).click();
      await expect(sheet.locator(".usage-total")).toHaveText("$5.00");
      const week = (await requestLog(request)).filter((r) => r.path === "/api/usage" && r.query.period === "week");
      expect(week.map((r) => r.search)).toEqual(["?scope=scene&id=scn_launch&period=week&breakdown=all"]);
      // The breakdown stays open across periods.
      await expect(sheet.getByRole("region", { name: "By day" })).toBeVisible();

      await request.post("/__test/hold", { data: { method: "GET", path: "/api/usage", ms: 1500, times: 1 } });
      await sheet.getByRole("button", { name: "Today" }).click();
      await sheet.getByRole("button", { name: "All time" }).click();
      await expect(sheet.locator(".usage-total")).toHaveText("$37.50");
      await page.waitForTimeout(1800);
      await expect(sheet.locator(".usage-total")).toHaveText("$37.50");
    });
  });
}
