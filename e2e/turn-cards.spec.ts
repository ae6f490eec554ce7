// The cards under a turn in the standalone conversation, against dev-service's scripted agent:
// how they appear while the agent works, the pile at rest, the widget requests, and the sheet.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { atRest, devToken, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function ok(request: APIRequestContext, path: string, data: object) {
  expect((await request.post(path, { data })).ok()).toBe(true);
}

/** Starts a turn from a named script or from steps; `after` scripts the turns that follow an answer. */
async function startScript(
  page: Page,
  request: APIRequestContext,
  script: string | object[],
  before?: (page: Page) => Promise<void>,
  after: object[][] = [],
): Promise<string> {
  const then = after.map((steps) => ({ steps }));
  await ok(request, "/__test/agent", typeof script === "string" ? { script, turns: then } : { turns: [{ steps: script }, ...then] });
  const token = await devToken(request);
  await seedStorage(page, { "tovrel.token": token });
  await page.goto("/?v2chat=scn_launch");
  await before?.(page);
  await page.getByPlaceholder("Ask Tovrel…").fill("go on");
  await page.getByRole("button", { name: "Send" }).click();
  return token;
}

const widgetGets = (log: LoggedRequest[]) => log.filter((r) => r.method === "GET" && /^\/api\/assets\/[^/]+\/widget$/.test(r.path));

/** Notes whether any card was ever drawn as working. */
async function watchWorkingCards(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen = { working: false };
    (window as unknown as { seen: typeof seen }).seen = seen;
    new MutationObserver(() => {
      if (document.querySelector("[data-card].is-working")) seen.working = true;
    }).observe(document.body, { childList: true, subtree: true, attributes: true });
  });
}

test("cells-turn: cards appear for slow calls, working cards lead, and the turn rests as a named pile", async ({ page, request }) => {
  await startScript(page, request, "cells-turn");
  const stack = page.locator(".tovrel-chat-cards");
  await expect(stack.locator('[data-card="ast_brief"]')).toBeVisible();
  await expect(page.locator(".tovrel-chat-turn-now")).toHaveText(/^Updating .*Launch brief/);
  await expect(stack).toHaveClass(/is-row/);
  await expect(stack.locator('[data-card="ast_mood"]')).toBeVisible();
  // Once Launch brief is done while the other two still work, they move ahead of it.
  // Milestones leads while still working; it finishes soon after, so both are read at once.
  await expect
    .poll(
      () =>
        stack
          .locator('[data-card="ast_milestones"]')
          .evaluate((card) => card.classList.contains("is-working") && (card as HTMLElement).style.transform.startsWith("translate(0px, 8px)")),
      { intervals: [50], timeout: 8_000 },
    )
    .toBe(true);

  const pile = page.getByRole("button", { name: "4 cells from this turn: Launch brief, Milestones, Moodboard, Gmail" });
  await expect(pile).toBeVisible({ timeout: 10_000 });
  await pile.click();
  await expect(page.locator(".tovrel-chat-cards.is-fanned")).toBeVisible();
  await page.getByRole("button", { name: "Fold" }).click();
  await expect(page.locator(".tovrel-chat-cards.is-pile")).toBeVisible();
  await pile.click();
  // The gap between the first two cards is the stack's own background, once the cards have fanned out:
  // a click while they still move can land on one of them.
  const fanned = page.locator(".tovrel-chat-cards.is-fanned");
  await atRest(fanned);
  await fanned.click({ position: { x: 117, y: 40 } });
  await expect(page.locator(".tovrel-chat-cards.is-pile")).toBeVisible();
});

test("widgets: fetched with the bearer at first sight and after finished steps, never for provider cards or in the pile", async ({ page, request }) => {
  const token = await startScript(page, request, "cells-turn");
  const milestones = page.locator('[data-card="ast_milestones"]');
  await expect(milestones).toContainText("Copy final");
  // The face's type is sized by the card it is drawn on: its first row fits inside the card.
  const rowFits = (card: Element) => {
    const row = card.querySelector("th")!.getBoundingClientRect();
    const box = card.getBoundingClientRect();
    return row.bottom <= box.bottom && row.right <= box.right && row.height < box.height / 4;
  };
  expect(await milestones.evaluate(rowFits)).toBe(true);
  // A later refusal leaves the face as it was.
  await ok(request, "/__test/fail", { method: "GET", path: "/api/assets/ast_milestones/widget", status: 500, times: 5 });
  const pile = page.getByRole("button", { name: /^4 cells from this turn/ });
  await expect(pile).toBeVisible({ timeout: 10_000 });
  await expect(milestones).toContainText("Copy final");

  const log = widgetGets(await requestLog(request));
  expect(log.every((entry) => entry.authorization === `Bearer ${token}`)).toBe(true);
  const byCell = new Map<string, number[]>();
  for (const entry of log) byCell.set(entry.path, [...(byCell.get(entry.path) ?? []), entry.at]);
  expect([...byCell.keys()].sort()).toEqual(["/api/assets/ast_brief/widget", "/api/assets/ast_milestones/widget", "/api/assets/ast_mood/widget"]);
  // Brief has four steps, the others two: one fetch at first sight and at most one per finished step.
  const limits: Record<string, number> = { ast_brief: 5, ast_milestones: 3, ast_mood: 3 };
  for (const [path, times] of byCell) {
    expect(times.length).toBeLessThanOrEqual(limits[path.split("/")[3]]);
    times.slice(1).forEach((at, index) => expect(at - times[index]).toBeGreaterThanOrEqual(690));
  }

  await request.delete("/__test/requests");
  await page.waitForTimeout(1_000);
  expect(widgetGets(await requestLog(request))).toEqual([]);
});

test("a calendar cell's card shows its agenda and a web cell's card its page, both from the cells' widgets", async ({ page, request, baseURL }) => {
  const outside: string[] = [];
  page.on("request", (sent) => {
    if (new URL(sent.url()).origin !== new URL(baseURL!).origin) outside.push(sent.url());
  });
  const token = await startScript(page, request, "glances");
  const pile = page.getByRole("button", { name: /^11 cells from this turn: .*Release week, Live site$/ });
  await expect(pile).toBeVisible({ timeout: 10_000 });
  await pile.click();

  // The turn's calls carry no preview for these two cells: what their faces show is the widget's.
  const week = page.locator('[data-card="ast_release_week"]');
  await week.scrollIntoViewIfNeeded();
  await expect(week.locator(".tovrel-chat-g-date")).toHaveText("3MonMar");
  await expect(week.locator("li .tovrel-chat-g-title")).toHaveText(["Copy review", "Press call"]);
  await expect(week.locator("li .tovrel-chat-g-note")).toHaveText(["10:00 AM", "Tue 4, 3:30 PM"]);
  await expect(week.locator(".tovrel-chat-g-count")).toHaveText("1 more");

  const site = page.locator('[data-card="ast_live_site"]');
  await site.scrollIntoViewIfNeeded();
  const frame = site.locator(".tovrel-chat-g-mini iframe");
  await expect(frame).toHaveAttribute("src", new RegExp(`^${baseURL}/api/widgets/ast_live_site/render\\?`));
  const shown = site.frameLocator(".tovrel-chat-g-mini iframe");
  await expect(shown.getByRole("heading", { name: "Live site" })).toBeVisible();
  await expect(shown.getByText("The new site as visitors see it.")).toBeVisible();
  await expect(site.locator(".tovrel-chat-g-label")).toHaveText("Live site");

  const log = widgetGets(await requestLog(request));
  for (const id of ["ast_release_week", "ast_live_site"])
    expect(log.filter((entry) => entry.path === `/api/assets/${id}/widget`).map((entry) => entry.authorization)).toContain(`Bearer ${token}`);
  expect(outside).toEqual([]);
});

test("a card's sheet shows the cell as it is now, with the steps behind it; Done and Escape close it", async ({ page, request }) => {
  await startScript(page, request, "cells-turn");
  const pile = page.getByRole("button", { name: /^4 cells from this turn/ });
  await expect(pile).toBeVisible({ timeout: 10_000 });
  await pile.click();
  const card = page.locator('[data-card="ast_milestones"]');
  await card.click();
  const sheet = page.getByRole("dialog", { name: "Milestones" });
  await expect(sheet).toBeVisible();
  await expect(sheet.getByText("As it is now")).toBeVisible();
  const did = sheet.getByRole("button", { name: /What this job did here · 2 steps/ });
  await did.click();
  await expect(sheet.locator(".tovrel-chat-card-steps .tovrel-chat-turn-line")).toHaveCount(2);
  await sheet.getByRole("button", { name: "Done" }).click();
  await expect(sheet).toBeHidden();

  await card.click();
  await expect(sheet).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(sheet).toBeHidden();
});

test("a turn keeps its row as it settles: its credential and connect cards load once, and a sheet opened while it ran stays open", async ({ page, request }) => {
  const inTenMinutes = new Date(Date.now() + 10 * 60_000).toISOString();
  await ok(request, "/__test/connections", { token: "tok_settle_1", provider: "slack", label: "Slack", expires_at: inTenMinutes });
  await ok(request, "/__test/credential-requests", {
    token: "req_settle",
    scene: { name: "Launch" },
    forms: [{ kind: "secret", title: "CRM API key", why: "Read deals", audience: "shared", fields: [{ key: "value", label: "CRM API key", hidden: true, required: true }] }],
  });
  const brief = { id: "ast_brief", name: "Launch brief", type: "tovrel/note" };
  const words = { doing: "Updating", did: "Updated", one: "note", many: "notes" };
  await startScript(page, request, [
    { text: "Updating the brief. " },
    { tool: { id: "call_brief", name: "notes_update", output: "ok", cell: brief, words, effect: "write", input: { name: brief.name } } },
    // Time to open the brief's card while the turn still runs.
    { pause: 1_500 },
    { tool: { id: "call_conn", name: "tovrel_connect", input: { provider: "slack" }, output: { token: "tok_settle_1", url: "/connect/tok_settle_1", provider: "slack", expires_at: inTenMinutes } } },
    { pause: 300 },
    { suspend: { id: "call_cred", name: "request_credentials", input: { collect_token: "req_settle", why: "To read your deals" }, form: "secret", card: { as: "sign_in" } } },
  ]);
  await expect(page.locator(".tovrel-chat-turn-foot")).toHaveClass(/is-row/);
  await page.locator('[data-card="ast_brief"]').click();
  const sheet = page.getByRole("dialog", { name: "Launch brief" });
  await expect(sheet).toBeVisible();

  await expect(page.locator(".tovrel-chat-cred").getByLabel("CRM API key")).toBeAttached();
  await expect(page.locator(".tovrel-chat-connect")).toContainText("Expires in 10m");
  // At rest once the job's snapshot, taken when the stream ends, has replaced what the stream drew;
  // a moment more for any second load to reach the service.
  await expect(page.locator(".tovrel-chat-turn-foot")).toHaveClass(/is-rest/);
  await page.waitForTimeout(500);

  await expect(sheet).toBeVisible();
  const log = await requestLog(request);
  expect(log.filter((r) => r.method === "GET" && r.path === "/api/credential-requests/req_settle")).toHaveLength(1);
  expect(log.filter((r) => r.method === "GET" && r.path === "/connect/tok_settle_1/status")).toHaveLength(1);
});

test("a failed read gets a line; a plan that failed before any operation does not", async ({ page, request }) => {
  await startScript(page, request, [
    {
      tool: {
        id: "call_bad_read",
        name: "notes_read",
        cell: { id: "ast_brief", name: "Launch brief", type: "tovrel/note" },
        words: { doing: "Reading", did: "Read", one: "note", many: "notes", reads: true },
        effect: "read",
        error: "The note is locked",
      },
    },
    { tool: { id: "call_plan", name: "run_program", input: { title: "Tidy the board", program: [] }, error: "run_program failed before any tool operations ran: bad plan" } },
    // Long enough for the foot to be seen while the turn runs.
    { pause: 600 },
    { text: "I could not read it." },
  ]);
  await expect(page.getByText("I could not read it.")).toBeVisible();
  const failures = page.locator(".tovrel-chat-turn-caption .tovrel-chat-turn-failed");
  await expect(failures).toHaveCount(1);
  await expect(failures).toHaveText("Reading Launch brief failed");
});

test("a call that finishes within 250 ms never shows as a working card", async ({ page, request }) => {
  const cell = { id: "ast_brief", name: "Launch brief", type: "tovrel/note" };
  const words = { doing: "Reading", did: "Read", one: "note", many: "notes", reads: true };
  await startScript(
    page,
    request,
    [
      { text: "Looking. " },
      { tool: { id: "call_quick", name: "notes_read", status: "running", cell, words, effect: "read" } },
      { pause: 150 },
      { tool: { id: "call_quick", name: "notes_read", output: "ok", cell, words, effect: "read" } },
      { pause: 600 },
      { text: "Done." },
    ],
    watchWorkingCards,
  );
  await expect(page.getByRole("button", { name: "1 cell from this turn: Launch brief" })).toBeVisible();
  expect(await page.evaluate(() => (window as unknown as { seen: { working: boolean } }).seen.working)).toBe(false);
});

const PLAN = "call_notes_plan";
const [ADA, BO] = ["call_note_ada", "call_note_bo"];
const approvals = (log: LoggedRequest[]) => log.filter((r) => r.method === "POST" && r.path.endsWith("/approve_tool")).map((r) => r.body);
const outputs = (log: LoggedRequest[]) =>
  log.flatMap((r) => (r.method === "POST" && r.path === "/v1/responses" ? ((r.body as { input?: unknown }).input as object[] | undefined) : undefined) ?? []).filter((item) => typeof item === "object");

for (const [button, after, approved, declined, closing] of [
  [
    "Approve all 2",
    [
      { tool: { name: "run_program", status: "running" } },
      { pause: 300 },
      { tool: { id: ADA, name: "mail_send", output: "Sent." } },
      { tool: { id: BO, name: "mail_send", output: "Sent." } },
      { tool: { id: PLAN, name: "run_program", output: "Sent 2 notes." } },
      { text: "Both notes went out." },
    ],
    [PLAN],
    [],
    "Both notes went out.",
  ],
  ["Reject all", [{ text: "I left both notes unsent." }], [], [PLAN], "I left both notes unsent."],
] as const) {
  test(`a plan held under a live foot: ${button} answers for the plan as a whole`, async ({ page, request }) => {
    await startScript(page, request, "held-notes", undefined, [[...after]]);
    const pending = page.locator(".tovrel-chat-turn-pending");
    await expect(page.locator(".tovrel-chat-turn-foot")).toHaveClass(/is-row/);
    await expect(pending.locator(".tovrel-chat-draft.is-message")).toHaveCount(2);
    await expect(pending.getByRole("button", { name: "Approve all 2" })).toBeVisible();
    await pending.getByRole("button", { name: button }).click();
    await expect(page.getByText(closing)).toBeVisible();
    const log = await requestLog(request);
    expect(approvals(log)).toEqual(approved.map((id) => expect.objectContaining({ tool_call_id: id })));
    expect(outputs(log)).toEqual(declined.map((id) => ({ type: "function_call_output", call_id: id, output: "user_declined" })));
    // The plan no longer waits, so its buttons go.
    await expect(page.getByRole("button", { name: /^(Approve all|Reject all)/ })).toHaveCount(0);
  });
}

/** Counts the flight ghosts put on the page from now on. */
async function countGhosts(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen = { ghosts: 0 };
    (window as unknown as { flights: typeof seen }).flights = seen;
    new MutationObserver((records) => {
      for (const record of records)
        for (const node of record.addedNodes) if (node instanceof HTMLElement && node.classList.contains("tovrel-chat-flying")) seen.ghosts += 1;
    }).observe(document.body, { childList: true });
  });
}

for (const [motion, ghosts] of [
  ["no-preference", 1],
  ["reduce", 0],
] as const) {
  test(`an approved card flies into the stack once (${motion} motion: ${ghosts})`, async ({ page, request }) => {
    await page.emulateMedia({ reducedMotion: motion });
    const sent = [{ tool: { name: "mail_send", status: "running" } }, { pause: 400 }, { tool: { id: ADA, name: "mail_send", output: "Sent." } }, { pause: 600 }, { text: "Sent to Ada." }];
    await startScript(page, request, "held-notes", countGhosts, [sent]);
    const ada = page.locator(".tovrel-chat-turn-pending .tovrel-chat-draft.is-message", { hasText: "ada@acme.test" });
    await ada.getByRole("button", { name: "Send", exact: true }).click();
    await expect(page.getByText("Sent to Ada.")).toBeVisible();
    // The note's receipt stays drawn below the stack and is drawn again as the turn goes on.
    await page.waitForTimeout(800);
    expect(await page.evaluate(() => (window as unknown as { flights: { ghosts: number } }).flights.ghosts)).toBe(ghosts);
    expect(approvals(await requestLog(request))).toEqual([expect.objectContaining({ tool_call_id: ADA })]);
  });
}
