// The job sheet against dev-service's chat pages, across two real origins: the client on
// http://localhost:<port>, the service and its chat pages on 127.0.0.1. The chat page is the
// service's own; the flows read what it received from the requests it made with its bearer.
import { expect, test, type APIRequestContext, type Frame, type Page } from "./fixtures.ts";
import { messageBox, posts } from "./capture.ts";
import { addHostileFrames, devToken, otherOrigin, requestLog, resetService, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

const sheet = (page: Page) => page.getByRole("complementary", { name: "Job" });
const sheetBox = (page: Page) => sheet(page).getByRole("textbox", { name: "Message" });
const dot = (page: Page) => sheet(page).locator(".job-sheet-title .job-dot");
const creates = (log: LoggedRequest[]) => posts(log, "/v2/scenes/scn_launch/jobs");

// Signs in on the client's origin (its storage is its own) and opens the scene there.
async function openOnClient(page: Page, baseURL: string | undefined, token: string, address = "/acme/launch-plan"): Promise<void> {
  const client = otherOrigin(baseURL);
  await page.goto(`${client}/health`);
  await page.evaluate((value) => localStorage.setItem("tovrel.token", value), token);
  await page.goto(`${client}${address}`);
  await expect(messageBox(page)).toBeEnabled();
  // The scene reopens its last job beside it; close it so each flow starts from its own sheet.
  if (!address.includes("job=")) {
    const close = sheet(page).getByRole("button", { name: "Close" });
    if (await close.isVisible()) await close.click();
    await expect(sheet(page)).toHaveCount(0);
  }
}

async function chatPage(request: APIRequestContext, settings: Record<string, unknown>): Promise<void> {
  expect((await request.post("/__test/chat-page", { data: settings })).ok()).toBe(true);
}

async function jobFrame(page: Page): Promise<Frame> {
  const frame = await (await page.locator("iframe.job-sheet-frame").elementHandle()).contentFrame();
  if (!frame) throw new Error("the job frame has no page");
  return frame;
}

const saidReady = async (page: Page) => (await jobFrame(page)).locator('body[data-ready="true"]').waitFor();

// A page set up with `neverReady` says ready only when told to here, through its own ready step, so
// a flow checks what happens before ready without racing the page's timer.
async function sayReadyNow(page: Page): Promise<void> {
  const frame = await jobFrame(page);
  await expect(frame.locator("body[data-ready]")).toHaveCount(0);
  await frame.evaluate(() => (window as unknown as { sayReady: () => void }).sayReady());
}

test("a new job from the scene's composer: loader, one create after ready, job= without reload, running then done", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  await chatPage(request, { neverReady: true, turnMs: 4_000 });
  await openOnClient(page, baseURL, token);
  await page.evaluate(() => ((window as unknown as { stayed: boolean }).stayed = true));

  // Hold the page itself so the loader shows the ask.
  expect((await request.post("/__test/hold", { data: { method: "GET", path: "/v2-chat/*" } })).ok()).toBe(true);
  await messageBox(page).fill("Plan the launch party");
  await messageBox(page).press("Enter");
  await expect(sheet(page).locator(".job-sheet-bubble")).toHaveText("Plan the launch party");
  await expect(sheet(page).locator(".job-sheet-dots i")).toHaveCount(3);
  const frame = page.locator("iframe.job-sheet-frame");
  await expect(frame).toHaveAttribute("src", new RegExp(`^${baseURL}/v2-chat/scn_launch\\?apiKey=${token}&embed=1&theme=light&reading=1$`));
  await expect(frame).toHaveAttribute("referrerpolicy", "no-referrer");
  expect((await request.delete("/__test/hold")).ok()).toBe(true);

  // Loaded but not yet ready: nothing is handed over.
  await expect(frame).toHaveClass(/is-ready/);
  await page.waitForTimeout(300);
  expect(creates(await requestLog(request))).toHaveLength(0);
  await sayReadyNow(page);

  await expect.poll(async () => creates(await requestLog(request)).length).toBe(1);
  const [create] = creates(await requestLog(request));
  expect(create.authorization).toBe(`Bearer ${token}`);
  expect(create.body).toEqual({ text: "Plan the launch party", files: [], agent_id: "agt_auto" });

  await expect(page).toHaveURL(/[?&]job=job_/);
  const jobId = new URL(page.url()).searchParams.get("job");
  await expect(dot(page)).toHaveAttribute("data-status", "run");
  await expect(sheet(page).locator(".job-sheet-title")).toContainText("Plan the launch party");
  await expect(dot(page)).toHaveAttribute("data-status", "done", { timeout: 12_000 });

  // The page that made the job is still the one shown, and the client never reloaded.
  await expect(frame).toHaveAttribute("src", /\/v2-chat\/scn_launch\?/);
  expect(await page.evaluate(() => (window as unknown as { stayed?: boolean }).stayed)).toBe(true);
  await expect((await jobFrame(page)).locator(".line.agent")).toHaveText("Done: Plan the launch party");
  expect(creates(await requestLog(request))).toHaveLength(1);
  expect(jobId).toMatch(/^job_/);
});

test("a seeded job opens on its conversation: the ask, the tool the agent used, and its answer", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  await openOnClient(page, baseURL, token, "/acme/launch-plan?job=job_email");
  await expect(sheet(page).locator(".job-sheet-title")).toContainText("Draft launch email");
  await saidReady(page);
  const lines = (await jobFrame(page)).locator(".line");
  await expect(lines).toHaveClass(["line user", "line tool", "line agent"]);
  await expect(lines.nth(0)).toContainText("Draft the launch email");
  await expect(lines.nth(1)).toHaveText("Read note: Launch brief");
  await expect(lines.nth(2)).toContainText("Our new site is live");
  // As a person reads it: the answer keeps its paragraphs.
  expect((await lines.nth(2).innerText()).split("\n\n")).toEqual([
    "Subject: Our new site is live",
    "Hi there,",
    expect.stringMatching(/^On Friday we open the new Acme Works site: .* acme-works\.example\.$/),
    "The Acme Works team",
  ]);
});

test("a follow-up typed before the page is ready is refused and kept, and goes once it is", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  // The page is held, so it cannot have said ready when the follow-up is sent.
  expect((await request.post("/__test/hold", { data: { method: "GET", path: "/v2-job/*" } })).ok()).toBe(true);
  await openOnClient(page, baseURL, token, "/acme/launch-plan?job=job_feedback");
  await expect(sheet(page).locator(".job-sheet-title")).toContainText("Summarise feedback");

  await sheetBox(page).fill("Any news?");
  await sheetBox(page).press("Enter");
  await expect(sheet(page).getByRole("status").filter({ hasText: "The chat is still loading…" })).toBeVisible();
  await expect(sheetBox(page)).toHaveValue("Any news?");

  expect((await request.delete("/__test/hold")).ok()).toBe(true);
  await saidReady(page);
  expect(posts(await requestLog(request), "/v2/jobs/job_feedback/messages")).toHaveLength(0);
  await sheetBox(page).press("Enter");
  await expect(sheetBox(page)).toHaveValue("");
  await expect.poll(async () => posts(await requestLog(request), "/v2/jobs/job_feedback/messages").length).toBe(1);
  const [sent] = posts(await requestLog(request), "/v2/jobs/job_feedback/messages");
  expect(sent.authorization).toBe(`Bearer ${token}`);
  expect(sent.body).toMatchObject({ text: "Any news?", files: [] });
  await expect(sheet(page).getByText("The chat is still loading…")).toHaveCount(0);
});

test("forged messages from other frames and the top page change nothing, and the other frames receive nothing", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  await chatPage(request, { neverReady: true, turnMs: 600 });
  await openOnClient(page, baseURL, token);

  await messageBox(page).fill("Count the invites");
  await messageBox(page).press("Enter");
  await expect(page.locator("iframe.job-sheet-frame")).toHaveClass(/is-ready/);

  // Another origin's frame, a frame of the service's origin that is not the job's, and the top page.
  await addHostileFrames(page, baseURL, "repeatMs=100");
  await page.evaluate(() => {
    window.setInterval(() => {
      for (const message of [{ type: "tovrel:ready" }, { type: "tovrel:jobCreated", jobId: "job_top" }, { type: "tovrel:streaming", streaming: true }])
        window.postMessage(message, "*");
    }, 100);
  });

  // Forged "ready" hands nothing over, forged "streaming" shows no dot, forged "jobCreated" sets no job.
  await page.waitForTimeout(600);
  expect(creates(await requestLog(request))).toHaveLength(0);
  await expect(dot(page)).toHaveCount(0);
  expect(new URL(page.url()).searchParams.get("job")).toBeNull();

  // The real page then says ready and makes the job; the forgeries still count for nothing.
  await sayReadyNow(page);
  await expect.poll(async () => creates(await requestLog(request)).length).toBe(1);
  await expect(page).toHaveURL(/[?&]job=job_/);
  await expect(dot(page)).toHaveAttribute("data-status", "done", { timeout: 12_000 });
  await page.waitForTimeout(500);
  await expect(dot(page)).toHaveAttribute("data-status", "done");
  expect(new URL(page.url()).searchParams.get("job")).not.toMatch(/job_forged|job_top/);
  expect(creates(await requestLog(request))).toHaveLength(1);

  for (const frame of page.frames().filter((f) => f.url().includes("/__test/hostile-frame")))
    expect(await frame.evaluate(() => (window as unknown as { received: unknown[] }).received)).toEqual([]);
});

test("an appearance change reaches the page without a reload; the switcher opens another job; pop out, Escape docks, a second Escape closes", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  await page.emulateMedia({ colorScheme: "light" });
  await openOnClient(page, baseURL, token, "/acme/launch-plan?job=job_feedback");
  await saidReady(page);
  const frame = await jobFrame(page);
  await expect(frame.locator("html")).toHaveAttribute("data-theme", "light");
  await frame.evaluate(() => ((window as unknown as { stayed: boolean }).stayed = true));

  await page.emulateMedia({ colorScheme: "dark" });
  await expect(frame.locator("html")).toHaveAttribute("data-theme", "dark");
  expect(await frame.evaluate(() => (window as unknown as { stayed?: boolean }).stayed)).toBe(true);
  await expect(page.locator("iframe.job-sheet-frame")).toHaveAttribute("src", /theme=light/);

  // Another job from the switcher loads its own page.
  await sheet(page).getByRole("button", { name: /Summarise feedback/ }).click();
  await page.getByRole("menu", { name: "Jobs" }).getByRole("menuitemradio", { name: /Draft launch email/ }).click();
  await expect(page).toHaveURL(/[?&]job=job_email/);
  await expect(page.locator("iframe.job-sheet-frame")).toHaveAttribute("src", /\/v2-job\/job_email\?/);
  await expect(page.getByRole("menu", { name: "Jobs" })).toHaveCount(0);

  await sheet(page).getByRole("button", { name: "Pop out" }).click();
  await expect(sheet(page)).toHaveClass(/is-popped/);
  await page.keyboard.press("Escape");
  await expect(sheet(page)).toHaveClass(/is-docked/);
  await expect(sheet(page).getByRole("button", { name: "Pop out" })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(sheet(page)).toHaveCount(0);
  await expect(page).not.toHaveURL(/[?&]job=/);
});

test("Rename in the switcher sends the new title once; the header shows it, and so does a reload from the service", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  await openOnClient(page, baseURL, token, "/acme/launch-plan?job=job_feedback");
  const title = sheet(page).locator(".job-sheet-title-text");
  await expect(title).toHaveText("Summarise feedback");

  await sheet(page).getByRole("button", { name: /Summarise feedback/ }).click();
  const switcher = page.getByRole("menu", { name: "Jobs" });
  await switcher.getByRole("button", { name: "Rename" }).click();
  const field = switcher.getByRole("textbox", { name: "Job name" });
  await expect(field).toBeFocused();
  await expect(field).toHaveValue("Summarise feedback");
  // The old title is all selected, so what is typed replaces it.
  await page.keyboard.type("  Feedback round-up ");
  await page.keyboard.press("Enter");
  await expect(field).toHaveCount(0);
  await expect(title).toHaveText("Feedback round-up");
  await expect(switcher.locator(".job-switcher-row.is-active")).toContainText("Feedback round-up");

  const renames = async () => (await requestLog(request)).filter((r) => r.method === "PATCH" && r.path.startsWith("/api/jobs/")).map((r) => [r.path, r.body]);
  await expect.poll(renames).toEqual([["/api/jobs/job_feedback", { title: "Feedback round-up" }]]);
  // Leaving the switcher after Enter commits nothing more.
  await page.keyboard.press("Escape");
  await expect(switcher).toHaveCount(0);
  await page.waitForTimeout(300);
  expect(await renames()).toHaveLength(1);

  await page.reload();
  await expect(title).toHaveText("Feedback round-up");
});

test("a job left open that the service no longer has is forgotten quietly: the scene opens without a sheet", async ({ page, request, baseURL }) => {
  const token = await devToken(request);
  const made = await request.post("/v2/scenes/scn_launch/jobs", { headers: { Authorization: `Bearer ${token}` }, data: { text: "Count the chairs", files: [] } });
  expect(made.ok()).toBe(true);
  const { job } = (await made.json()) as { job: { id: string } };
  await openOnClient(page, baseURL, token, `/acme/launch-plan?job=${job.id}`);
  await expect(sheet(page).locator(".job-sheet-title")).toContainText("Count the chairs");
  const remembered = () => page.evaluate(() => (JSON.parse(localStorage.getItem("tovrel.sceneJobs") ?? "{}") as Record<string, unknown>).scn_launch);
  await expect.poll(remembered).toBe(job.id);

  // The service starts afresh without that job; the person signs in again and comes back to the scene.
  await resetService(request);
  const again = await devToken(request);
  await page.evaluate((value) => localStorage.setItem("tovrel.token", value), again);
  await page.goto(`${otherOrigin(baseURL)}/acme/launch-plan`);
  await expect(messageBox(page)).toBeEnabled();
  await expect.poll(async () => (await requestLog(request)).some((r) => r.method === "GET" && r.path === `/v2/jobs/${job.id}`)).toBe(true);
  await expect.poll(remembered).toBeNull();
  await expect(sheet(page)).toHaveCount(0);
  await expect(page).not.toHaveURL(/[?&]job=/);
  await expect(page.locator("iframe.job-sheet-frame")).toHaveCount(0);
});
