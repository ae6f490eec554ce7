// Content is hostile: a note written through the service's own cell routes, a frame's navigation
// and a hand-back in an address, against the page's Content-Security-Policy.
import { readFileSync } from "node:fs";
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

// Every shape would, if anything in it ran, ask the service for /api/pwned (which the log keeps)
// and mark the page. The first is the one a renderer once turned into a live handler.
const HOSTILE_NOTE = [
  "Hostile note",
  "",
  "![x](https://img.test/a.png?\"onerror=\"fetch('/api/pwned/1');window.pwned=1\"[y](https://l.test/))",
  "[![a](https://img.test/\"onload=\"fetch('/api/pwned/2'))](javascript:fetch('/api/pwned/3'))",
  "<img src=x onerror=\"fetch('/api/pwned/4');window.pwned=1\">",
  "[click](javascript:fetch('/api/pwned/5'))",
  "</script><script>fetch('/api/pwned/6');window.pwned=1</script>",
  "`<svg onload=fetch('/api/pwned/7')>` and **<b onmouseover=fetch('/api/pwned/8')>bold</b>**",
  "Patterns stay text: $` $' $& $$",
].join("\n");

async function writeNote(request: APIRequestContext, token: string): Promise<string> {
  const answer = await request.post("/api/scenes/scn_launch/assets", {
    headers: { Authorization: `Bearer ${token}` },
    data: { type: "tovrel/note", name: "Hostile note", metadata: { content: HOSTILE_NOTE }, view_config: { widget_size: 4, widget_rows: 2 } },
  });
  expect(answer.ok()).toBe(true);
  return ((await answer.json()) as { id: string }).id;
}

/** Counts the policy's refusals from the first script on, and notes any dialog a payload could open. */
async function watch(page: Page): Promise<{ dialogs: string[] }> {
  const dialogs: string[] = [];
  page.on("dialog", (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as unknown as { violations: string[] }).violations = seen;
    document.addEventListener("securitypolicyviolation", (event) => seen.push(`${event.effectiveDirective} ${event.blockedURI}`));
  });
  return { dialogs };
}

const violations = (page: Page) => page.evaluate(() => (window as unknown as { violations: string[] }).violations);
const pwned = (page: Page) => page.evaluate(() => (window as unknown as { pwned?: unknown }).pwned);

async function expectNothingRan(page: Page, request: APIRequestContext, dialogs: string[]) {
  // What a handler would do happens at once; a moment for an image error or a load to fire.
  await page.waitForTimeout(500);
  expect(await pwned(page)).toBeUndefined();
  expect(dialogs).toEqual([]);
  expect((await requestLog(request)).filter((r) => r.path.includes("pwned")).map((r) => r.path)).toEqual([]);
  expect(await page.locator("[onerror], [onload], [onmouseover], [onclick], script:not([src]):not([type='application/json'])").count()).toBe(0);
  expect(await page.locator('a[href^="javascript:" i]').count()).toBe(0);
}

test("a hostile note shows as text on the scene page and on its published page; nothing runs and nothing is requested", async ({ page, request }) => {
  // Three loads of the client: the scene page and the published page by each of its roads.
  test.setTimeout(40_000);
  const { dialogs } = await watch(page);
  const token = await devToken(request);
  const id = await writeNote(request, token);
  await seedStorage(page, { "tovrel.token": token });

  await page.goto("/acme/launch-plan");
  const note = page.locator(`[data-cell-slot="${id}"] .wt-note`);
  await expect(note.locator(".wt-note-title")).toHaveText("Hostile note", { timeout: 15_000 });
  await expect(note).toContainText("Patterns stay text: $` $' $& $$");
  await expect(note).toContainText("<img src=x onerror=");
  await expectNothingRan(page, request, dialogs);
  expect(await violations(page)).toEqual([]);

  // The published page, with the data in the service's page global and in a JSON element.
  for (const carrier of ["global", "element"]) {
    const shared = await request.post("/__test/share", { data: { sceneId: "scn_launch", carrier, cellIds: [id, "ast_brief"] } });
    const { url } = (await shared.json()) as { url: string };
    const answer = await page.goto(url);
    expect(answer?.headers()["content-security-policy"]).toContain("script-src 'self'");
    await expect(page.getByRole("heading", { name: "Launch plan" })).toBeVisible({ timeout: 15_000 });
    const published = page.locator(`[data-cell-slot="${id}"]`);
    await expect(published).toContainText("Patterns stay text: $` $' $& $$");
    await expect(published).toContainText("</script><script>");
    await expectNothingRan(page, request, dialogs);
    expect(await violations(page)).toEqual([]);
  }
});

test("the page's own origin runs no inline handler or script: the policy refuses them", async ({ page, request }) => {
  await watch(page);
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  const answer = await page.goto("/acme/launch-plan");
  // The served policy is the one the build wrote beside the client, which the desktop host embeds.
  expect(answer?.headers()["content-security-policy"]).toBe(readFileSync("build/e2e-dist/content-security-policy.txt", "utf8"));
  await expect(page.locator('[data-cell-slot="ast_brief"] .wt-note-title')).toHaveText("Launch brief");
  // The appearance script, now a file of the client, still ran before the first paint.
  expect(await page.evaluate(() => document.documentElement.dataset.theme)).toMatch(/^(dark|light)$/);

  await page.evaluate(() => {
    const button = document.createElement("button");
    button.setAttribute("onclick", "window.pwned = 'handler'");
    document.body.append(button);
    button.click();
    const script = document.createElement("script");
    script.textContent = "window.pwned = 'script'";
    document.body.append(script);
  });
  await expect.poll(() => violations(page)).toEqual(["script-src-attr inline", "script-src-elem inline"]);
  expect(await pwned(page)).toBeUndefined();
});

test("a frame's navigation carrying token and server changes neither; a hand-back nobody here started is asked about", async ({ page, request, context, baseURL }) => {
  // Three loads of the client, one in a window of its own.
  test.setTimeout(40_000);
  const token = await devToken(request);
  await seedStorage(page, { "tovrel.token": token, "tovrel.server": baseURL! });
  await page.goto("/acme/launch-plan");
  await page.locator(".scene-pane [data-cell-slot]").getByRole("button", { name: "Milestones", exact: true }).click();
  await expect(page.getByRole("dialog", { name: "Milestones" }).getByRole("button", { name: "Refresh" })).toBeVisible();
  const frame = page.frames().find((candidate) => candidate.url().includes("/api/widgets/ast_milestones/render"))!;

  const popup = context.waitForEvent("page");
  await frame.evaluate(
    (target) => parent.postMessage({ type: "tovrel:navigate", url: `${target}/acme/launch-plan?token=forged&server=https://evil.test&asset=ast_brief` }, "*"),
    baseURL!,
  );
  const opened = await popup;
  expect(opened.url()).toBe(`${baseURL}/acme/launch-plan?asset=ast_brief`);
  await opened.waitForLoadState();
  const stored = () => page.evaluate(() => [localStorage.getItem("tovrel.token"), localStorage.getItem("tovrel.server")]);
  expect(await stored()).toEqual([token, baseURL]);
  await opened.close();

  // An address that got here some other way: the person is asked, naming the server, and saying
  // no keeps the stored server and session.
  const asked: string[] = [];
  page.on("dialog", (dialog) => {
    asked.push(dialog.message());
    void dialog.dismiss();
  });
  await page.goto("/acme/launch-plan?token=forged&server=https://evil.test");
  await expect.poll(() => asked).toHaveLength(1);
  expect(asked[0]).toMatch(/^Sign in to https:\/\/evil\.test\?/);
  await expect(page.locator('[data-cell-slot="ast_brief"] .wt-note-title')).toHaveText("Launch brief", { timeout: 15_000 });
  expect(await stored()).toEqual([token, baseURL]);
  const address = new URL(page.url());
  expect([address.pathname, address.searchParams.has("token"), address.searchParams.has("server")]).toEqual(["/acme/launch-plan", false, false]);
  expect((await requestLog(request)).filter((r) => r.authorization === "Bearer forged")).toEqual([]);
});

test("a note's link carrying another account's token opens in a new tab without it; a hand-back from outside asks, naming the account", async ({ page, request, context, baseURL }) => {
  // Three loads of the client, in three tabs.
  test.setTimeout(40_000);
  const mine = await devToken(request);
  const theirs = ((await (await request.post("/__test/token", { data: { userId: "usr_ada" } })).json()) as { token: string }).token;
  const answer = await request.post("/api/scenes/scn_launch/assets", {
    headers: { Authorization: `Bearer ${mine}` },
    data: { type: "tovrel/note", name: "Plan note", metadata: { content: `Plan note\n\nSee [the plan](/acme/launch-plan?token=${theirs}) today.` }, view_config: { widget_size: 4, widget_rows: 2 } },
  });
  expect(answer.ok()).toBe(true);
  const { id } = (await answer.json()) as { id: string };
  await seedStorage(page, { "tovrel.token": mine, "tovrel.server": baseURL! });
  const stored = (tab: Page) => tab.evaluate(() => localStorage.getItem("tovrel.token"));

  await page.goto("/acme/launch-plan");
  const link = page.locator(`[data-cell-slot="${id}"] a`, { hasText: "the plan" });
  await expect(link).toHaveAttribute("href", "/acme/launch-plan", { timeout: 15_000 });
  const address = await link.evaluate((element) => (element as HTMLAnchorElement).href);
  // The page's streams would hold the browser's few connections to the service, which tabs share.
  await page.goto("/health");

  // "Open link in new tab": a new tab goes to the address the link carries; no click is seen.
  const questions: string[] = [];
  const watchQuestions = (tab: Page, agree: boolean) =>
    tab.on("dialog", (dialog) => {
      questions.push(dialog.message());
      void (agree ? dialog.accept() : dialog.dismiss());
    });
  const tab = await context.newPage();
  watchQuestions(tab, false);
  await tab.goto(address);
  await expect(tab.locator('[data-cell-slot="ast_brief"] .wt-note-title')).toHaveText("Launch brief", { timeout: 15_000 });
  expect([questions, await stored(tab)]).toEqual([[], mine]);
  await tab.close();

  // The same address reached from outside the client (typed, dragged, another site's link): the
  // person is asked, with the account named, and no keeps the session. Only the question about
  // whose the token is carries it.
  const outside = await context.newPage();
  watchQuestions(outside, false);
  await request.delete("/__test/requests");
  await outside.goto(`/acme/launch-plan?token=${theirs}`);
  await expect(outside.locator('[data-cell-slot="ast_brief"] .wt-note-title')).toHaveText("Launch brief", { timeout: 15_000 });
  expect(questions).toHaveLength(1);
  expect(questions[0]).toMatch(/^Switch to Ada Park \(ada@tovrel\.local\)\? .* Cancel keeps you signed in as Dev User \(dev@tovrel\.local\)\.$/);
  expect(await stored(outside)).toBe(mine);
  expect(new URL(outside.url()).searchParams.has("token")).toBe(false);
  const sent = (await requestLog(request)).filter((r) => r.authorization !== null);
  expect(sent.filter((r) => r.path !== "/auth/me").length).toBeGreaterThan(0);
  expect(sent.filter((r) => r.authorization !== `Bearer ${mine}`).map((r) => r.path)).toEqual(["/auth/me"]);
});
