import { expect, test, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function signedIn(page: Page, request: Parameters<typeof devToken>[0], baseURL: string | undefined) {
  await seedStorage(page, { "tovrel.server": baseURL!, "tovrel.token": await devToken(request) });
}

// Visiting a scene caches its snapshot, which the local index reads.
async function visitLaunchPlanThenOperations(page: Page) {
  await page.goto("/acme/launch-plan");
  await expect(page.getByRole("dialog", { name: "Search" })).toHaveCount(0);
  await expect(page.locator(".scene-pane [data-cell-slot]").filter({ hasText: "Launch brief" })).toBeVisible();
  await page.goto("/acme/operations");
  await expect(page.getByRole("slider", { name: "Resize Runbook" })).toBeAttached();
}

const spotlight = (page: Page) => page.getByRole("dialog", { name: "Search" });
const field = (page: Page) => spotlight(page).getByRole("textbox", { name: "Search" });
const row = (page: Page, title: string) =>
  spotlight(page)
    .locator(".search-row")
    .filter({ has: page.locator(".search-row-title", { hasText: new RegExp(`^${title}$`) }) });
const searches = async (request: Parameters<typeof requestLog>[0]) => (await requestLog(request)).filter((r) => r.path.startsWith("/api/search"));

test("Ctrl+K opens the spotlight; typing asks the plain search once after a quiet spell, and the results come grouped and ranked", async ({ page, request, baseURL }) => {
  await signedIn(page, request, baseURL);
  await visitLaunchPlanThenOperations(page);

  await page.keyboard.press("Control+k");
  await expect(field(page)).toBeFocused();
  await expect(page).toHaveURL(/search=1/);
  await request.delete("/__test/requests");

  // The last key goes after this moment, so the service's clock must read 180 ms more at least.
  const beforeLastKey = Date.now();
  await page.keyboard.type("la");
  await expect(page).toHaveURL(/q=la/);
  await expect.poll(async () => (await searches(request)).filter((r) => r.query.q === "la").length).toBe(1);
  // Later searches would have been asked by now too.
  await page.waitForTimeout(600);
  const asked = (await searches(request)).filter((r) => r.query.q === "la");
  expect(asked.map((r) => r.path)).toEqual(["/api/search"]);
  // Only the plain search is asked below three letters, for "l" too should the keys come slowly.
  expect((await searches(request)).every((r) => r.path === "/api/search")).toBe(true);
  expect(asked[0].authorization).toMatch(/^Bearer /);
  expect(asked[0].at - beforeLastKey).toBeGreaterThanOrEqual(180);

  await field(page).fill("launch");
  await expect(spotlight(page).locator(".search-group")).toHaveText(["Scenes", "Cells", "Jobs"]);
  await expect(spotlight(page).locator(".search-row-title").first()).toHaveText("Launch plan");
  // Within a kind: titles that start with the text, shorter first, before those where it starts a later word.
  const cells = spotlight(page).locator(".search-row[data-hit-key^='asset:'] .search-row-title");
  await expect(cells.nth(0)).toHaveText("Launch brief");
  await expect(cells.nth(1)).toHaveText("Launch checklist");
  await expect(row(page, "Launch checklist").locator(".search-row-where")).toHaveText("Launch plan");
  await expect(row(page, "Draft launch email").locator(".search-row-where")).toHaveText("Launch plan");
  // Found in its content as well: the match count stands where the place would.
  await expect(row(page, "Launch brief").locator(".search-row-where")).toHaveText("1");
  await expect(row(page, "Launch plan").locator("mark")).toHaveText("Launch");
  await expect(spotlight(page).locator(".search-ask")).toContainText("Start a job");

  await field(page).fill("");
  await expect(page).not.toHaveURL(/q=/);
  await expect(spotlight(page).locator(".search-group")).toHaveText(["Recent"]);
  await expect(spotlight(page).locator(".search-row-title")).toHaveText(["Operations", "Launch plan"]);
  await expect(spotlight(page).locator(".search-ask")).toHaveCount(0);

  await page.keyboard.press("Escape");
  await expect(spotlight(page)).toHaveCount(0);
  await expect(page).not.toHaveURL(/search=/);
});

test("while a longer text waits for the service, the older answers that still fit stay", async ({ page, request, baseURL }) => {
  await signedIn(page, request, baseURL);
  await request.post("/__test/search", {
    data: { kind: "search", q: "de", hits: [{ id: "scn_far1", kind: "scene", title: "Design review" }, { id: "scn_far2", kind: "scene", title: "Deck" }] },
  });
  await page.goto("/acme?search=1&q=de");
  await expect(row(page, "Design review")).toBeVisible();
  await expect(row(page, "Deck")).toBeVisible();

  await request.post("/__test/hold", { data: { method: "GET", path: "/api/search" } });
  await field(page).press("End");
  await page.keyboard.type("s");
  await expect(spotlight(page).locator(".search-field")).toHaveClass(/pending/);
  await expect(row(page, "Design review")).toBeVisible();
  await expect(row(page, "Deck")).toHaveCount(0);

  await request.delete("/__test/hold");
  await expect(spotlight(page).locator(".search-field")).not.toHaveClass(/pending/);
  await expect(row(page, "Design review")).toHaveCount(0);
});

test("a cell opens over the search and Escape closes only the cell; a matched hit opens at its match; each search is reported once", async ({ page, request, baseURL }) => {
  await signedIn(page, request, baseURL);
  await visitLaunchPlanThenOperations(page);
  await page.goto("/acme/operations?search=1");
  await field(page).fill("checklist");
  // The related search adds the scene that holds the cell; kinds keep their order, scenes first.
  await expect.poll(() => spotlight(page).locator(".search-row").evaluateAll((rows) => rows.map((r) => r.getAttribute("data-hit-key")))).toEqual([
    "scene:scn_launch",
    "asset:ast_checklist",
  ]);
  await expect(spotlight(page).locator(".search-row").first()).toHaveAttribute("aria-selected", "true");
  await field(page).press("ArrowDown");
  await expect(row(page, "Launch checklist")).toHaveAttribute("aria-selected", "true");
  await expect(spotlight(page).locator(".search-bar")).toBeVisible();
  await field(page).press("Enter");

  const cell = page.getByRole("dialog", { name: "Launch checklist" });
  await expect(cell).toBeVisible();
  await expect(page).toHaveURL(/\/acme\/launch-plan\?.*asset=ast_checklist/);
  await expect(page).toHaveURL(/search=1/);
  await expect(page.locator(".search-spotlight")).toHaveAttribute("aria-hidden", "true");

  await page.keyboard.press("Escape");
  await expect(cell).toHaveCount(0);
  await expect(page).not.toHaveURL(/asset=/);
  await expect(field(page)).toBeFocused();
  await expect(field(page)).toHaveValue("checklist");

  await request.post("/__test/search", {
    data: {
      kind: "inside",
      q: "quarterly",
      hits: [
        {
          id: "msg_q",
          kind: "message",
          title: "## The **quarterly** numbers",
          subtitle: "Ada in Draft launch email",
          match: { snippet: "…the quarterly numbers are in…", count: 3, more: true },
          navigate: { worldSlug: "acme", sceneSlug: "launch-plan", param: { name: "job", value: "job_email" } },
        },
      ],
    },
  });
  await field(page).fill("quarterly");
  const message = row(page, "The quarterly numbers");
  await expect(message.locator(".search-row-where")).toHaveText("3+");
  await expect(spotlight(page).locator(".peek-quote")).toHaveText("The quarterly numbers");
  await field(page).press("Enter");
  await expect(spotlight(page)).toHaveCount(0);
  await expect(page).toHaveURL(/\/acme\/launch-plan\?/);
  const address = new URL(page.url());
  expect(address.searchParams.get("job")).toBe("job_email");
  expect(address.searchParams.get("find")).toBe("quarterly");
  expect(address.searchParams.get("search")).toBeNull();

  const sessions = (await (await request.get("/__test/search/sessions")).json()) as Record<string, unknown>[];
  expect(sessions.map((s) => [s.query, s.picked, s.rank, s.startedJob, s.client])).toEqual([
    ["checklist", "asset:ast_checklist", 1, false, "desktop"],
    ["quarterly", "message:msg_q", 0, false, "desktop"],
  ]);
  expect(sessions[0].shown).toEqual(["scene:scn_launch", "asset:ast_checklist"]);
  expect(typeof sessions[0].rowsMs).toBe("number");
});

test("text that finds nothing selects the ask row; Enter makes a private scene for it and reports the started job", async ({ page, request, baseURL }) => {
  await signedIn(page, request, baseURL);
  await page.goto("/acme/operations?search=1&find=old");
  await field(page).fill("Plan the offsite in Lisbon");
  await expect(spotlight(page).locator(".search-ask")).toHaveClass(/selected/);
  await expect(spotlight(page).locator(".search-ask kbd")).toHaveText("⏎");
  await expect(spotlight(page).locator("[data-peek='ask']")).toContainText("New scene");
  await expect(spotlight(page).locator("[data-peek='ask'] .peek-place")).toHaveText("Recent · Acme Works");
  await field(page).press("Enter");

  await expect(spotlight(page)).toHaveCount(0);
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Plan the offsite in Lisbon");
  const address = new URL(page.url());
  expect(address.pathname).toMatch(/^\/acme\/plan-the-offsite-in-lisbon/);
  for (const name of ["search", "q", "find", "asset", "new"]) expect(address.searchParams.get(name)).toBeNull();

  const log = await requestLog(request);
  const created = log.filter((r) => r.method === "POST" && r.path === "/api/scenes");
  expect(created.map((r) => r.body)).toEqual([expect.objectContaining({ name: "Plan the offsite in Lisbon", parentId: "scn_acme", isVisibleToOrg: false })]);
  // The new scene's job sheet opens for the text and hands it to the chat page as the first message.
  await expect(page.getByRole("complementary", { name: "Job" })).toBeVisible();
  await expect
    .poll(async () => (await requestLog(request)).filter((r) => r.method === "POST" && /^\/v2\/scenes\/[^/]+\/jobs$/.test(r.path)).map((r) => r.body))
    .toEqual([expect.objectContaining({ text: "Plan the offsite in Lisbon", from_search: true })]);
  // The job the chat page made is the one the address names.
  await expect(page).toHaveURL(/[?&]job=job_/);
  const sessions = (await (await request.get("/__test/search/sessions")).json()) as Record<string, unknown>[];
  expect(sessions).toEqual([expect.objectContaining({ query: "Plan the offsite in Lisbon", picked: null, rank: null, startedJob: true, shown: [] })]);
});

for (const [when, holdMs] of [
  ["while the new scene is being made", 600],
  ["with the service answering at once", 0],
] as const) {
  test(`two quick Enters ${when} start one scene and one job, and land on it`, async ({ page, request, baseURL }) => {
    await signedIn(page, request, baseURL);
    // A held scene makes the second Enter come while the first start runs; without the hold it comes as the spotlight closes.
    if (holdMs > 0) expect((await request.post("/__test/hold", { data: { method: "POST", path: "/api/scenes", ms: holdMs } })).ok()).toBe(true);
    await page.goto("/acme/operations?search=1");
    await field(page).fill("Book the venue for the offsite");
    await expect(spotlight(page).locator(".search-ask")).toHaveClass(/selected/);
    await expect(field(page)).toBeFocused();
    // Keys go where the focus is, as a person's do: the second may reach whatever is behind a closing spotlight.
    await page.keyboard.press("Enter");
    await page.waitForTimeout(50);
    await page.keyboard.press("Enter");

    await expect(spotlight(page)).toHaveCount(0);
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Book the venue for the offsite");
    await expect(page.getByRole("menu")).toHaveCount(0);
    expect(new URL(page.url()).pathname).toMatch(/^\/acme\/book-the-venue-for-the-offsite/);
    await expect(page).toHaveURL(/[?&]job=job_/);
    const log = await requestLog(request);
    expect(log.filter((r) => r.method === "POST" && r.path === "/api/scenes")).toHaveLength(1);
    expect(log.filter((r) => r.method === "POST" && /^\/v2\/scenes\/[^/]+\/jobs$/.test(r.path)).map((r) => r.body)).toEqual([
      expect.objectContaining({ text: "Book the venue for the offsite", from_search: true }),
    ]);
    const sessions = (await (await request.get("/__test/search/sessions")).json()) as Record<string, unknown>[];
    expect(sessions.filter((s) => s.startedJob)).toHaveLength(1);
  });
}

test("a start the service refuses says so and leaves the search open", async ({ page, request, baseURL }) => {
  await signedIn(page, request, baseURL);
  await request.post("/__test/fail", { data: { method: "POST", path: "/api/scenes", status: 500, body: { error: "down" } } });
  await page.goto("/acme/operations?search=1");
  await field(page).fill("zzq nothing here");
  await expect(spotlight(page).locator(".search-ask")).toHaveClass(/selected/);
  await field(page).press("Control+Enter");
  await expect(page.getByText("Couldn't start the job")).toBeVisible();
  await expect(spotlight(page)).toBeVisible();
  await expect(page).toHaveURL(/\/acme\/operations\?/);
});
