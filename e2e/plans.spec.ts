// Plans in the standalone conversation against dev-service's scripted agent: what the Coming-up
// panel shows of a plan that waits, exactly what an edited held step sends, and the line a plan
// leaves once it has ended.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { FOLLOW_UP_MAIL, PLAN_NOW } from "../dev-service/planFixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.use({ timezoneId: "America/New_York", locale: "en-US" });
test.beforeEach(async ({ request }) => resetService(request));

async function openChat(page: Page, request: APIRequestContext, said: string) {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
  await write(page, said);
}

async function write(page: Page, said: string) {
  await page.getByPlaceholder("Ask Tovrel…").fill(said);
  await page.getByRole("button", { name: "Send" }).click();
}

async function startTurn(page: Page, request: APIRequestContext, steps: object[], after: object[][] = []) {
  const turns = [{ jobId: "job_plans", responseId: "resp_plans", steps }, ...after.map((next) => ({ steps: next }))];
  expect((await request.post("/__test/agent", { data: { turns } })).ok()).toBe(true);
  await openChat(page, request, "follow up with Jane");
}

/** The agent plays one of the service's named plan scripts. */
async function startScript(page: Page, request: APIRequestContext, script: string, said: string) {
  expect((await request.post("/__test/agent", { data: { script } })).ok()).toBe(true);
  await openChat(page, request, said);
}

test("a follow-up held at its send: the panel shows your OK with the quote, and an edited body goes out with the rest unchanged", async ({ page, request }) => {
  await startScript(page, request, "plan-follow-up-held", "follow up with Jane");
  const panel = page.locator(".tovrel-chat-cu");
  await expect(panel.locator(".tovrel-chat-cu-head")).toHaveText("Coming up · Follow up with Jane");
  await expect(panel.locator(".tovrel-chat-cu-dh-you")).toHaveText("Your OK");
  await expect(panel.locator(".tovrel-chat-cu-it-you")).toContainText("“Following up on ⟨topic⟩”");

  const body = page.frameLocator(".tovrel-chat-held iframe").locator("body");
  await body.locator("p").click();
  await page.keyboard.press("End");
  await page.keyboard.type(" Thanks!");
  const edited = await body.innerHTML();
  expect(edited).toContain("Thanks!");
  await page.getByRole("button", { name: "Approve with edits" }).click();

  await expect
    .poll(async () => (await requestLog(request)).filter((entry) => entry.method === "POST" && entry.path.endsWith("/approve_tool")).length)
    .toBe(1);
  const [sent] = (await requestLog(request)).filter((entry) => entry.method === "POST" && entry.path.endsWith("/approve_tool"));
  expect(sent.body).toMatchObject({ tool_call_id: "c-send", override_args: { ...FOLLOW_UP_MAIL, body: edited } });
  expect(Object.keys((sent.body as { override_args: object }).override_args).sort()).toEqual(["body", "subject", "to"]);
});

test("a held send's Markdown body, edited: one real press on Approve with edits approves it with the edited body", async ({ page, request }) => {
  const mail = { to: "jane.doe@example.com", subject: "Launch notes", body: "Hi Jane,\n\n\n\nThe notes are attached.\n\n\n\nBest" };
  const formats = { body: { media: "text/markdown" } };
  await startTurn(page, request, [
    { text: "Here is the plan." },
    { suspend: { id: "call_plan", name: "run_program", input: { title: "Send the notes", program: [{ op: "send_email", path: "p0", call_id: "c-md", params: mail, formats }] } } },
    { suspend: { id: "c-md", name: "send_email", parent_id: "call_plan", input: mail, formats } },
  ]);
  const held = page.locator(".tovrel-chat-held");
  await held.locator(".tovrel-chat-held-markdown").click();
  const field = held.locator("textarea");
  await expect(field).toBeFocused();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(" Thanks!");

  // A person's press: down, a moment held, up, at the place the button was when the press began.
  const box = (await held.getByRole("button", { name: "Approve with edits" }).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(120);
  await page.mouse.up();

  const approvals = await logged(request, (log) => log.filter((entry) => entry.method === "POST" && entry.path.endsWith("/approve_tool")), 1);
  expect(approvals[0].body).toMatchObject({ tool_call_id: "c-md", override_args: { ...mail, body: `${mail.body} Thanks!` } });
});

test("a plan of parallel lookups, a loop and an ask: the ask shows its question card, the done pill opens the full list", async ({ page, request }) => {
  await startScript(page, request, "plan-venue-check", "check the venues");
  const panel = page.locator(".tovrel-chat-cu");
  // The ask waits for Maria, not for an approval here.
  await expect(panel.locator(".tovrel-chat-cu-dh-now")).toHaveText("Now");
  await expect(panel.locator(".tovrel-chat-cu-dh-you")).toHaveCount(0);
  const ask = panel.locator(".tovrel-chat-cu-it", { hasText: "Ask @maria" });
  await expect(ask.locator(".tovrel-chat-cu-quote")).toHaveCount(0);
  await expect(ask.locator(".tovrel-chat-ask")).toContainText("Which venue works?");

  const pill = panel.locator(".tovrel-chat-cu-done");
  await expect(pill).toContainText("3 lookups");
  await pill.click();
  await expect(pill).toHaveAttribute("aria-expanded", "true");
  const list = panel.locator(".tovrel-chat-cu-all");
  await expect(list.locator(".tovrel-chat-step-par")).toHaveCount(2);
  await expect(list.locator(".tovrel-chat-step-loop")).toContainText("4× · 800ms");
});

test("a reply wait counts down with the clock and lapses on the next turn; once the plan ends, a line says it ran", async ({ page, request }) => {
  await page.clock.install({ time: new Date(PLAN_NOW) });
  await startScript(page, request, "plan-follow-up-lapses", "follow up with Jane");
  const wait = page.locator(".tovrel-chat-cu-it", { hasText: "Waiting for Jane Doe" });
  await expect(wait.locator(".tovrel-chat-cu-tm")).toHaveText("2h left");
  await page.clock.fastForward("30:00");
  await expect(wait.locator(".tovrel-chat-cu-tm")).toHaveText("1h 30m left");

  // The plan now waits below the conversation, and the next turn finds that nothing came.
  await write(page, "Any word from Jane?");
  const below = page.locator(".tovrel-chat-plan-below .tovrel-chat-cu");
  await expect(below.locator(".tovrel-chat-cu-gone")).toHaveText("Tell you · nothing came");
  await expect(below.locator(".tovrel-chat-cu-gone s")).toHaveText("Tell you");
  await expect(below.locator(".tovrel-chat-cu-done")).toContainText("sent to Jane Doe · no answer in time · told you");
  await expect(page.locator(".tovrel-chat-plan-ran")).toHaveCount(0);

  await write(page, "Thanks");
  const ran = page.locator(".tovrel-chat-plan-ran");
  await expect(ran.locator(".tovrel-chat-plan-ran-text")).toHaveText("Plan ran · Follow up with Jane · sent to Jane Doe · told you");
  await expect(ran).not.toHaveClass(/is-failed/);
  await expect(ran.locator(".tovrel-chat-plan-ran-at")).toHaveText(/^\d{1,2}:\d{2}$/);
  await expect(page.locator(".tovrel-chat-plan-below")).toHaveCount(0);
});

test("a clock wait counts down to the morning; when reading then fails, a line says the plan stopped", async ({ page, request }) => {
  await page.clock.install({ time: new Date(PLAN_NOW) });
  await startScript(page, request, "plan-brief-stops", "brief me tomorrow morning");
  const panel = page.locator(".tovrel-chat-cu");
  await expect(panel.locator(".tovrel-chat-cu-head")).toHaveText("Coming up · Morning brief");
  const wait = panel.locator(".tovrel-chat-cu-it", { hasText: "Waiting for the time" });
  await expect(wait.locator(".tovrel-chat-cu-tm")).toHaveText("in 20h");
  await page.clock.fastForward("01:00:00");
  await expect(wait.locator(".tovrel-chat-cu-tm")).toHaveText("in 19h");

  await write(page, "Is the brief still on?");
  const ran = page.locator(".tovrel-chat-plan-ran");
  await expect(ran).toHaveClass(/is-failed/);
  await expect(ran.locator(".tovrel-chat-plan-ran-text")).toHaveText("Plan stopped · Morning brief");
});

test("mail read by a plan that then failed, opened from its step list: one thread under its subject, and separate threads newest first", async ({ page, request }) => {
  const day = (n: number) => `2026-03-0${n}T15:00:00Z`;
  const longBody = Array.from({ length: 12 }, (_, i) => `Line ${i + 1} of the notes.`).join("\n");
  const thread = [
    { from: "Jane Doe <jane.doe@example.com>", to: "me@example.com", subject: "Invoice 42", body: "Sent it.", date: day(1) },
    { from: "Me <me@example.com>", to: "jane.doe@example.com", subject: "Re: Invoice 42", body: "Thanks.", date: day(2) },
    { from: "Jane Doe <jane.doe@example.com>", to: "me@example.com", subject: "Re: Invoice 42", body: "Paid?", date: day(3) },
    { from: "Jane Doe <jane.doe@example.com>", to: "me@example.com", subject: "Re: Invoice 42", body: `${longBody}\n\nOn Tue, Me wrote:\n> Thanks.`, date: day(4) },
  ];
  const separate = [1, 2, 3, 4, 5].map((n) => ({ from: `Sender ${n} <s${n}@example.com>`, subject: `Topic ${n}`, body: `About ${n}`, date: day(n) }));
  const program = [
    { op: "mail.read_thread", effect: "read", params: { thread: "t42" } },
    { op: "mail.search", effect: "read", params: { query: "in:inbox" } },
  ];
  await startTurn(page, request, [
    { tool: { id: "call_plan", name: "run_program", input: { title: "Inbox check", program }, status: "running" } },
    { tool: { id: "m1", name: "mail.read_thread", parent_id: "call_plan", output: "4 messages", messages: thread, duration_ms: 300 } },
    { tool: { id: "m2", name: "mail.search", parent_id: "call_plan", output: "5 messages", messages: separate, duration_ms: 300 } },
    // A failed plan is drawn open at the top of its turn's foot, its steps listed in full.
    { tool: { id: "call_plan", name: "run_program", replay: true, error: "The mailbox closed the connection" } },
    { text: "The plan stopped." },
  ]);
  const plan = page.locator(".tovrel-chat-op[data-tool-id='call_plan']");
  await expect(plan).toHaveClass(/tovrel-chat-op-open/);

  const first = plan.locator(".tovrel-chat-step").nth(0);
  await first.locator(".tovrel-chat-op-head").click();
  const reader = first.locator(".tovrel-chat-mail");
  await expect(reader.locator(".tovrel-chat-mail-subject")).toHaveText("Invoice 42");
  await expect(reader.locator(".tovrel-chat-mail-head[aria-expanded='true']")).toHaveCount(1);
  await expect(reader.getByRole("button", { name: "Show the quoted mail" })).toHaveCount(0);
  await reader.getByRole("button", { name: "Show all" }).click();
  await reader.getByRole("button", { name: "Show the quoted mail" }).click();
  await expect(reader.locator(".tovrel-chat-mail-quote")).toContainText("> Thanks.");
  await reader.getByRole("button", { name: "3 earlier" }).click();
  await expect(reader.locator(".tovrel-chat-mail-message")).toHaveCount(4);

  const second = plan.locator(".tovrel-chat-step").nth(1);
  await second.locator(".tovrel-chat-op-head").click();
  const list = second.locator(".tovrel-chat-mail");
  await expect(list.locator(".tovrel-chat-mail-from")).toHaveText(["Sender 5", "Sender 4", "Sender 3"]);
  await list.getByRole("button", { name: "2 more" }).click();
  await expect(list.locator(".tovrel-chat-mail-from")).toHaveText(["Sender 5", "Sender 4", "Sender 3", "Sender 2", "Sender 1"]);
});

test("a short remark between calls is an interstitial, reasoning split only by foot calls is one Thinking, and a finished connect call stays in the flow", async ({ page, request }) => {
  const inTenMinutes = new Date(Date.now() + 10 * 60_000).toISOString();
  expect((await request.post("/__test/connections", { data: { token: "tok_plans_5", provider: "slack", label: "Slack", expires_at: inTenMinutes } })).ok()).toBe(true);
  await startTurn(page, request, [
    { reasoning: "Check the calendar first." },
    { tool: { id: "s1", name: "calendar_list", input: { day: "today" }, output: "3 events" } },
    { reasoning: "Then the inbox." },
    { text: "Looking at your mail now." },
    { tool: { id: "s2", name: "web_search", input: { query: "venue" }, output: "found" } },
    { tool: { id: "call_conn", name: "tovrel_connect", input: { provider: "slack" }, output: { token: "tok_plans_5", url: "/connect/tok_plans_5", provider: "slack", expires_at: inTenMinutes } } },
    { text: "Here is what I found, and Slack is ready to connect." },
  ]);
  const answer = page.locator(".tovrel-chat-msg-assistant").last();
  await expect(answer.locator(".tovrel-chat-text-interstitial")).toHaveText("Looking at your mail now.");
  await expect(answer.locator(".tovrel-chat-text:not(.tovrel-chat-text-interstitial)").last()).toContainText("Here is what I found");
  await expect(answer.locator(".tovrel-chat-reasoning")).toHaveCount(1);
  await answer.locator(".tovrel-chat-reasoning-head").click();
  await expect(answer.locator(".tovrel-chat-reasoning")).toContainText("Check the calendar first.");
  await expect(answer.locator(".tovrel-chat-reasoning")).toContainText("Then the inbox.");
  await expect(answer.locator(".tovrel-chat-connect")).toHaveCount(1);
  await expect(answer.locator(".tovrel-chat-turn-foot .tovrel-chat-connect")).toHaveCount(0);
});
