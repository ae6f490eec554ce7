import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

// A fixed service clock keeps the seeded fortnight on known days.
const CLOCK = "2026-12-17T18:00:00Z";

test.beforeEach(async ({ request }) => {
  await resetService(request);
  expect((await request.post("/__test/clock", { data: { at: CLOCK } })).ok()).toBe(true);
});

async function signIn(page: Page, request: APIRequestContext) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
}

const timelineCalls = async (request: APIRequestContext) => (await requestLog(request)).filter((r) => r.method === "GET" && r.path === "/api/timeline");

test.use({ timezoneId: "UTC", locale: "en-US" });

test("the world activity page: summaries, caps, calendar levels, Earlier, a person filter and older days", async ({ page, request }) => {
  await signIn(page, request);
  await page.goto("/acme?activity=1");
  const today = page.getByRole("region", { name: "Today" });
  await expect(today).toContainText("Ada and Dev made changes · 3 job runs · 1,234 rows came in");
  await expect(today.getByRole("heading", { name: "Launch plan" })).toBeVisible();
  await expect(today.getByRole("button", { name: /Automations: 2 scheduled runs, 1,234 rows in across 2 scenes/ })).toBeVisible();
  await expect(today).toContainText("formulas re-ran 4 times with the same result");

  const monday = page.getByRole("region", { name: "Monday, December 14" });
  await expect(monday.getByRole("button", { name: "Show 2 more" })).toBeVisible();
  await monday.getByRole("button", { name: "Show 2 more" }).click();
  await expect(monday.locator(".activity-entry")).toHaveCount(5);

  await expect(page.locator('.activity-calendar-day[data-day="2026-12-17"]')).toHaveClass(/today/);
  await expect(page.locator('.activity-calendar-day[data-day="2026-12-14"]')).toHaveClass(/level-4/);
  await expect(page.locator('.activity-calendar-day[data-day="2026-12-12"]')).toHaveClass(/level-0 quiet/);
  await expect(page.getByText("Earlier")).toBeVisible();
  await expect(page.getByRole("region", { name: "Week of December 7" })).toContainText("things people did");

  await today.getByRole("button", { name: "Ada Park" }).first().click();
  await expect(page.locator(".world-activity-sub")).toContainText("Showing activity for Ada Park");
  await expect.poll(async () => (await timelineCalls(request)).some((r) => r.search.includes("person=usr_ada"))).toBe(true);
  await expect(page.getByRole("region", { name: "Today" }).getByText("Dev User")).toHaveCount(0);
  await page.getByRole("button", { name: "Stop showing Ada Park" }).click();
  await expect(page.locator(".world-activity-sub")).toHaveText("What happened in every scene");

  await page.getByRole("button", { name: "Show older" }).click();
  await expect(page.getByRole("region", { name: "Week of November 23" })).toBeVisible();
  const older = (await timelineCalls(request)).filter((r) => r.query.before);
  expect(older.map((r) => r.query.before)).toEqual(["2026-12-04"]);
});

test("a failed read offers Try again", async ({ page, request }) => {
  await signIn(page, request);
  await request.post("/__test/fail", { data: { method: "GET", path: "/api/timeline", status: 503, body: { error: "Timeline is resting" } } });
  await page.goto("/acme?activity=1");
  const retry = page.getByRole("button", { name: "Try again" });
  await expect(page.getByText("Couldn’t read what happened.")).toBeVisible();
  await expect(retry).toHaveAttribute("title", "Timeline is resting");
  await retry.click();
  await expect(page.getByRole("region", { name: "Today" })).toBeVisible();
});

test("an entry opens its change, and undoing it restores the earlier value as a new version", async ({ page, request }) => {
  await signIn(page, request);
  await page.goto("/acme?activity=1");
  const entry = page.locator(".activity-entry", { hasText: "Ada Park edited Copy check 2 times" });
  await entry.getByRole("button", { name: "see the change" }).click();
  await expect(entry.getByText("+ Check the pricing copy.")).toBeVisible();
  await expect(entry.getByText("Brings back how it was just before.")).toBeVisible();
  await entry.getByRole("button", { name: "Undo this change" }).click();
  const before = (await timelineCalls(request)).length;
  await entry.getByRole("button", { name: "Sure? Undo it" }).click();
  await expect(page.getByText("Undone. It came back as a new version, so this can be undone too.")).toBeVisible();
  const posts = (await requestLog(request)).filter((r) => r.method === "POST" && r.path === "/api/assets/ast_copy_check/restore");
  expect(posts.map((r) => r.body)).toEqual([{ ref: "v_copy_1", layers: ["value"] }]);
  await expect.poll(async () => (await timelineCalls(request)).length).toBeGreaterThan(before);
});

test("a hostile stored view stays inside its frame", async ({ page, request }) => {
  const hostile = `<p id=h>hostile</p><script>
    for (const w of [parent, top]) {
      try { w.document.body.innerHTML = "taken"; } catch {}
      try { w.localStorage.setItem("tovrel.token", "stolen"); } catch {}
      try { w.postMessage({ type: "tovrel:escape" }, "*"); } catch {}
    }
  </script>`;
  const refs = (await (
    await request.post("/__test/versions", {
      data: { cellId: "ast_milestones", versions: [{ ref: "h2", content: { html: hostile } }, { ref: "h1", content: { html: "<p>plain</p>" } }] },
    })
  ).json()) as { refs: string[] };
  expect(refs.refs).toEqual(["h2", "h1"]);
  await request.post("/__test/timeline", {
    data: {
      sceneId: "scn_launch",
      entries: [{ lane: "news", weight: 1, hoursAgo: 1, who: { personId: "usr_ada", name: "Ada Park", via: "hand" }, did: "edited", cells: [{ id: "ast_milestones", name: "Milestones", from: "h1", to: "h2" }] }],
    },
  });
  await signIn(page, request);
  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));
  await page.goto("/acme?activity=1");
  const entry = page.locator(".activity-entry", { hasText: "Milestones" }).first();
  await entry.getByRole("button", { name: "see the change" }).click();
  await entry.getByRole("tab", { name: "After" }).click();
  const frame = entry.locator('iframe[title="The view as it looked"]');
  await expect(frame).toHaveAttribute("sandbox", "allow-scripts");
  await expect(page.frameLocator('iframe[title="The view as it looked"]').locator("#h")).toHaveText("hostile");
  await expect(entry.getByRole("tab", { name: "After" })).toBeVisible();
  await expect(page.getByRole("region", { name: "Today" })).toBeVisible();
  expect(await page.evaluate(() => localStorage.getItem("tovrel.token"))).toBe(token);
});

test("the history dock: a cell's runs, background refreshes, previews and making a version live", async ({ page, request }) => {
  await page.setViewportSize({ width: 1600, height: 900 });
  const versions = [
    { ref: "r5", message: "Changed the data", job_id: "job_a", job_title: "Tidy the copy", job_status: "running", actor_name: "Ada Park", hoursAgo: 1, content: { html: "<p>five</p>" } },
    { ref: "r4", message: "2 widgets enriched", actor: "system", hoursAgo: 2, content: { html: "<p>four</p>" } },
    { ref: "r3", message: "Changed the data", job_id: "job_a", job_title: "Tidy the copy", hoursAgo: 3, content: { html: "<p>three</p>" } },
    { ref: "r2", message: "Redrew the view", job_id: "job_b", job_title: "Shorten", job_status: "failed", job_cost: 0.5, hoursAgo: 4, content: { html: "<p>two</p>" } },
    { ref: "r1", message: "Redrew the view", hoursAgo: 5, content: { html: "<p>one</p>" } },
  ];
  await request.post("/__test/versions", { data: { cellId: "ast_copy_check", versions } });
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "History" }).click();
  const dock = page.getByRole("complementary", { name: "Scene history" });
  await expect(dock.getByText("Most recent")).toBeVisible();
  await dock.getByRole("button", { name: "Copy check" }).first().click();

  await expect(dock.getByText("◉ This cell · 3 jobs · 4 versions")).toBeVisible();
  await expect(dock.getByRole("button", { name: "1 background refresh hidden · show" })).toBeVisible();
  await dock.getByRole("button", { name: "1 background refresh hidden · show" }).click();
  await expect(dock.getByText("◉ This cell · 5 jobs · 5 versions")).toBeVisible();
  await dock.getByTitle("Preview this version").first().click();
  await expect(dock.getByText(/version 5 of 5/)).toBeVisible();
  await expect(dock.getByTitle("Newer")).toBeDisabled();
  await page.keyboard.press("ArrowLeft");
  await expect(dock.getByText(/version 4 of 5/)).toBeVisible();
  await expect(dock.frameLocator('iframe[title="Version preview"]').getByText("four")).toBeVisible();

  await request.post("/__test/fail", { data: { method: "POST", path: "/api/assets/ast_copy_check/restore", status: 409, body: { error: "Cell is busy" } } });
  const dialogs: string[] = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.accept();
  });
  await dock.getByRole("button", { name: "Make this live" }).click();
  await dock.getByRole("button", { name: "Sure? Make it live" }).click();
  await expect.poll(() => dialogs).toEqual(["Cell is busy"]);
  await expect(dock.getByText(/version 4 of 5/)).toBeVisible();

  await dock.getByRole("button", { name: "Make this live" }).click();
  await dock.getByRole("button", { name: "Sure? Make it live" }).click();
  await expect(dock.getByText(/◉ This cell/)).toBeVisible();
  const posts = (await requestLog(request)).filter((r) => r.method === "POST" && r.path === "/api/assets/ast_copy_check/restore");
  expect(posts.at(-1)!.body).toEqual({ ref: "r4", layers: ["html"] });
  await dock.getByRole("button", { name: "All scene jobs" }).click();
  await expect(dock.getByText("Most recent")).toBeVisible();
});

test("a narrow window shows history as a sheet", async ({ page, request }) => {
  await page.setViewportSize({ width: 900, height: 800 });
  await signIn(page, request);
  await page.goto("/acme/launch-plan");
  // The scene reopens its last job as a sheet over the page; it goes first.
  await expect(page.getByRole("complementary", { name: "Job" })).toBeVisible();
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "History" }).click();
  const sheet = page.getByRole("dialog", { name: "History" });
  await expect(sheet.getByText("Most recent")).toBeVisible();
  await expect(page.getByRole("complementary", { name: "Scene history" })).toHaveCount(0);
});
