// The conversation view on the standalone chat page: Markdown as it streams, a history of two
// days by two people, the composer's draft, failures under their titles, and pinning a result.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function script(request: APIRequestContext, turns: object[]) {
  expect((await request.post("/__test/agent", { data: { turns } })).ok()).toBe(true);
}

async function openChat(page: Page, request: APIRequestContext, query = "") {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto(`/?v2chat=scn_launch${query}`);
}

const box = (page: Page) => page.getByRole("textbox", { name: "Message" });

async function say(page: Page, text: string) {
  await box(page).fill(text);
  await box(page).press("Enter");
}

const turnPosts = (log: LoggedRequest[]) => log.filter((r) => r.method === "POST" && r.path === "/v1/responses");
const draftKeys = (page: Page) =>
  page.evaluate(() => Object.keys(localStorage).filter((key) => key.startsWith("tovrel.chat.composer.draft.")));

test("a streamed Markdown answer draws its table, math and prices, refuses bad links and runs no raw HTML", async ({ page, request }) => {
  const answer = [
    "| item | price |\n|---|---|\n| tea | $4 |\n\n",
    "Pay $5 now; the area is $\\pi r^2$ and later $10.\n\n",
    "[bad](javascript:window.__ran=1) [local](file:///etc/passwd) [good](https://example.com/x)\n\n",
    '<img src="x" onerror="window.__ran=2"><script>window.__ran=3</script> <span>kept</span>',
  ];
  await script(request, [{ jobId: "job_md", chunkBytes: 7, steps: answer.map((text) => ({ text })) }]);
  await openChat(page, request);
  await say(page, "show me");
  const message = page.locator(".tovrel-chat-msg-assistant").last();
  await expect(message.locator(".tovrel-chat-md-table-wrap table.tovrel-chat-md-table td").nth(1)).toHaveText("$4");
  await expect(message.locator(".katex")).toHaveCount(1);
  await expect(message).toContainText("Pay $5 now; the area is");
  await expect(message).toContainText("and later $10.");
  await expect(message.locator("a")).toHaveCount(1);
  await expect(message.locator("a")).toHaveAttribute("href", "https://example.com/x");
  await expect(message.locator(".tovrel-chat-md-link-refused")).toHaveText(["bad", "local"]);
  await expect(message).toContainText('<img src="x" onerror="window.__ran=2"><script>window.__ran=3</script> kept');
  expect(await message.locator("img, script, span:text-is('kept') >> xpath=self::span[@*]").count()).toBe(0);
  expect(await page.evaluate(() => (window as { __ran?: unknown }).__ran)).toBeUndefined();
});

test("a history of yesterday and today by two people, its files and copy; the list follows only near the bottom", async ({ page, request, context, baseURL }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const day = 86_400_000;
  const yesterday = new Date(Date.now() - day);
  yesterday.setHours(10, 0, 0, 0);
  const todayMorning = new Date();
  todayMorning.setHours(0, 1, 0, 0);
  const file = (name: string) => ({ type: "file", url: `${baseURL}/__fixtures/chat/${name}` });
  const messages = [
    { role: "user", author: { kind: "human", userId: "usr_ann", label: "Ann" }, createdAt: yesterday.toISOString(), parts: [{ type: "text", text: "Notes from yesterday" }] },
    { role: "assistant", createdAt: yesterday.toISOString(), parts: [{ type: "text", text: "Noted." }] },
    {
      role: "user",
      author: { kind: "human", userId: "usr_bo", label: "Bo" },
      createdAt: todayMorning.toISOString(),
      parts: [{ type: "text", text: "Files for today" }, file("shot.png"), file("clip.mov"), file("voice.mp3"), file("Q3.PDF?name=Q3%20report.pdf")],
    },
  ];
  const slow = Array.from({ length: 60 }, (_, i) => [{ pause: 120 }, { text: `Line ${i} of a long answer.\n\n` }]).flat();
  await script(request, [
    { jobId: "job_hist", steps: [{ history: { messages } }, { history: { generate: 40 } }, { text: "Loaded." }] },
    { steps: slow },
  ]);
  await openChat(page, request);
  await say(page, "load");
  await expect(page.getByText("Notes from yesterday")).toBeVisible();

  // The 40 generated messages are a minute apart up to now, so just after midnight some fall yesterday too.
  const dividers = page.locator(".tovrel-chat-day-divider");
  await expect(dividers.nth(0)).toHaveText("Yesterday");
  await expect(dividers.nth(1)).toHaveText("Today");
  await expect(page.locator(".tovrel-chat-author")).toHaveText(["Ann", "Bo"]);
  const files = page.locator(".tovrel-chat-files").first();
  await expect(files.locator("a.tovrel-chat-file-image img")).toHaveAttribute("src", `${baseURL}/__fixtures/chat/shot.png`);
  const video = files.locator("video");
  expect(await video.evaluate((v: HTMLVideoElement) => v.muted)).toBe(true);
  await expect(video).toHaveAttribute("poster", `${baseURL}/v/frame?url=${encodeURIComponent(`${baseURL}/__fixtures/chat/clip.mov`)}&t=0.5`);
  expect(await page.evaluate(async (url) => (await fetch(url)).headers.get("content-type"), (await video.getAttribute("poster"))!)).toBe("image/png");
  await expect(files.locator(".tovrel-chat-file-audio")).toHaveText("voice.mp3");
  await expect(files.locator(".tovrel-chat-file-audio audio")).toHaveCount(0);
  await expect(files.locator("a.tovrel-chat-file-doc")).toHaveText("Q3 report.pdf");

  await page.locator(".tovrel-chat-msg-user", { hasText: "Notes from yesterday" }).getByRole("button", { name: "Copy message" }).click();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("Notes from yesterday");

  const list = page.locator(".tovrel-chat-messages");
  const fromBottom = () => list.evaluate((el) => el.scrollHeight - el.scrollTop - el.clientHeight);
  // Copying scrolled the list up to that message; back at the bottom it follows again.
  await list.evaluate((el) => (el.scrollTop = el.scrollHeight));
  await say(page, "go on");
  await expect(page.getByText("Line 2 of a long answer.")).toBeVisible();
  await expect.poll(fromBottom).toBeLessThan(5);
  await list.evaluate((el) => (el.scrollTop = el.scrollHeight - el.clientHeight - 100));
  const held = await list.evaluate((el) => el.scrollTop);
  await expect(page.getByText("Line 12 of a long answer.")).toBeAttached();
  expect(await list.evaluate((el) => el.scrollTop)).toBe(held);
  expect(await fromBottom()).toBeGreaterThan(100);
  // Near, not at, the bottom. A line that lands before the scroll is told counts against the reader, so
  // this leaves room for one line (32 px) within the follow distance.
  await list.evaluate((el) => (el.scrollTop = el.scrollHeight - el.clientHeight - 15));
  await expect(page.getByText("Line 20 of a long answer.")).toBeAttached();
  await expect.poll(fromBottom).toBeLessThan(5);
});

test("the draft survives a reload, Enter waits while the answer streams, and the draft goes once sent; strict mode sends program", async ({ page, request }) => {
  await openChat(page, request);
  await box(page).fill("draft to keep");
  await page.reload();
  await expect(box(page)).toHaveValue("draft to keep");
  expect(await draftKeys(page)).toHaveLength(1);

  await script(request, [{ jobId: "job_draft", steps: [{ text: "Working" }, { pause: 1_500 }, { text: " done." }] }]);
  await box(page).press("Enter");
  const send = page.getByRole("button", { name: "Send" });
  await expect(send).toHaveText("…");
  await box(page).press("Enter");
  await expect(page.getByText("Working done.")).toBeVisible();
  await expect(send).toHaveText("Send");
  await expect(box(page)).toHaveValue("");
  expect(await draftKeys(page)).toEqual([]);
  const posts = turnPosts(await requestLog(request));
  expect(posts).toHaveLength(1);
  expect(posts[0].body).not.toHaveProperty("program_mode");

  await page.goto("/?v2chat=scn_launch&program_mode=strict");
  await say(page, "plan it");
  await expect.poll(async () => turnPosts(await requestLog(request)).length).toBe(2);
  expect(turnPosts(await requestLog(request))[1].body).toMatchObject({ input: "plan it", program_mode: "program" });
});

test("failures show under their titles: a rate limit with Details, a cancelled turn as Stopped, billing as the credits card", async ({ page, request }) => {
  const quota = '[openai] 429 {"error":{"message":"You exceeded your current quota"}}';
  await script(request, [
    { jobId: "job_fail", steps: [{ fail: { message: quota } }] },
    { steps: [{ fail: { message: "cancelled" } }] },
    { steps: [{ fail: { message: "Out of credits", type: "billing" } }] },
  ]);
  await openChat(page, request);
  const error = page.locator(".tovrel-chat-error");

  await say(page, "one");
  await expect(error.locator(".tovrel-chat-error-title")).toHaveText("Rate limit reached · openai");
  await expect(error.locator(".tovrel-chat-error-message")).toHaveText("You exceeded your current quota");
  await expect(error.locator("details pre")).not.toBeVisible();
  await error.getByText("Details").click();
  await expect(error.locator("details pre")).toHaveText(quota);

  await say(page, "two");
  await expect(error.locator(".tovrel-chat-error-title")).toHaveText("Stopped");
  await expect(error.locator(".tovrel-chat-error-message")).toHaveText("The turn was cancelled before a reply finished.");
  await expect(error.locator("details")).toHaveCount(0);

  await say(page, "three");
  await expect(error.locator(".tovrel-chat-credits")).toContainText("Out of compute credits");
  const popup = page.waitForEvent("popup");
  await error.getByRole("button", { name: /Add credits/ }).click();
  const opened = new URL((await popup).url());
  expect(opened.pathname).toBe("/account");
  expect([...opened.searchParams.keys()]).toEqual(["token", "scene_id"]);
  expect(opened.searchParams.get("scene_id")).toBe("scn_launch");
  await expect(error).not.toContainText(opened.searchParams.get("token")!);
});

test("a pin that fails offers Retry, which pins with the exact body; a double click pins once", async ({ page, request }) => {
  const preview = { type: "document", data: { content: "Quarterly numbers in a note" }, assetRef: { type: "web/page", name: "Q3 summary" } };
  await script(request, [{ jobId: "job_pin", steps: [{ tool: { id: "call_pin", name: "fetch_page", input: { url: "https://example.com" }, output: { ok: true, metadata: { preview } } } }, { text: "Here it is." }] }]);
  expect((await request.post("/__test/fail", { data: { method: "POST", path: "/api/scenes/scn_launch/assets", status: 500 } })).ok()).toBe(true);
  await openChat(page, request);
  await say(page, "fetch it");

  // A finished call's preview shows once its row, in the turn's foot list, is opened.
  await page.getByText("Here it is.").waitFor();
  await page.locator(".tovrel-chat-turn-line").first().click();
  await page.locator('[data-tool-id="call_pin"]').getByRole("button", { expanded: false }).click();
  const shell = page.locator(".tovrel-chat-asset-preview-shell");
  await shell.getByRole("button", { name: "Pin" }).click();
  const retry = shell.getByRole("button", { name: "Retry" });
  await expect(retry).toHaveClass(/tovrel-chat-asset-preview-action-error/);
  await retry.dblclick();
  const pinned = shell.getByRole("button", { name: "Pinned" });
  await expect(pinned).toBeDisabled();
  await expect(pinned).toHaveAttribute("title", "Pinned to scene");

  const pins = await logged(request, (log) => log.filter((r) => r.method === "POST" && r.path === "/api/scenes/scn_launch/assets"), 2);
  expect(pins[1].body).toEqual({
    name: "Q3 summary",
    description: "",
    type: "web/page",
    externalId: "tool:call_pin",
    metadata: { data: preview.data, source_tool_call_id: "call_pin", source_tool_name: "fetch_page", preview_type: "document" },
    view_config: { widget_size: 4, widget_rows: 1 },
  });
});
