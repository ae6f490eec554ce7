// Plans in the standalone conversation against dev-service's scripted agent: what the Coming-up
// panel shows of a plan that waits, and exactly what an edited held step sends.
import { expect, test, type APIRequestContext, type Page } from "@playwright/test";
import { devToken, requestLog, resetService, seedStorage } from "./support.ts";

test.use({ timezoneId: "America/New_York", locale: "en-US" });
test.beforeEach(async ({ request }) => resetService(request));

async function startTurn(page: Page, request: APIRequestContext, steps: object[], after: object[][] = []) {
  const turns = [{ jobId: "job_plans", responseId: "resp_plans", steps }, ...after.map((next) => ({ steps: next }))];
  expect((await request.post("/__test/agent", { data: { turns } })).ok()).toBe(true);
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
  await page.getByPlaceholder("Ask Tovrel…").fill("follow up with Jane");
  await page.getByRole("button", { name: "Send" }).click();
}

const sendInput = { to: "jane.doe@example.com", subject: "Invoice 42", body: "<p>Hi Jane, the invoice is attached.</p>" };
const followUp = [
  { op: "send_email", call_id: "call_send", title: "Send to Jane Doe", params: sendInput, formats: { body: { media: "text/html" } } },
  { op: "await_event", id: "reply", params: { on: "reply", match: { from: "jane.doe@example.com" }, within: "2d" } },
  { op: "core.if", params: { cond: "$reply.timed_out" }, then: [{ op: "notify_user", params: { content: "Jane has not answered" } }] },
];

test("a follow-up held at its send: the panel shows your OK with the quote, and an edited body goes out with the rest unchanged", async ({ page, request }) => {
  await startTurn(page, request, [
    { text: "Here is the plan." },
    { suspend: { id: "call_plan", name: "run_program", input: { title: "Follow up with Jane", program: followUp } } },
    {
      suspend: {
        id: "call_send",
        name: "send_email",
        parent_id: "call_plan",
        input: sendInput,
        formats: { body: { media: "text/html" } },
      },
    },
  ]);
  const panel = page.locator(".tovrel-chat-cu");
  await expect(panel.locator(".tovrel-chat-cu-head")).toHaveText("Coming up · Follow up with Jane");
  await expect(panel.locator(".tovrel-chat-cu-dh-you")).toHaveText("Your OK");
  await expect(panel.locator(".tovrel-chat-cu-it-you")).toContainText("“Invoice 42”");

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
  expect(sent.body).toMatchObject({ tool_call_id: "call_send", override_args: { ...sendInput, body: edited } });
  expect(Object.keys((sent.body as { override_args: object }).override_args).sort()).toEqual(["body", "subject", "to"]);
});

test("a plan of parallel lookups, a loop and an ask: the ask shows its question card, the done pill opens the full list", async ({ page, request }) => {
  const program = [
    { op: "flow.parallel", branches: [[{ op: "crm.lookup", effect: "read", params: { name: "Ann" } }], [{ op: "crm.lookup", effect: "read", params: { name: "Bo" } }]] },
    { op: "core.map", params: { over: "$people", as: "p" }, do: [{ op: "crm.enrich", effect: "read", params: { name: "$p" } }] },
    { op: "ask_user", call_id: "call_ask", params: { to: ["@maria"], questions: [{ question: "Which venue works?" }] } },
  ];
  const child = (id: string, name: string, extra: object = {}) => ({ tool: { id, name, parent_id: "call_plan", duration_ms: 200, output: "ok", ...extra } });
  await startTurn(page, request, [
    { suspend: { id: "call_plan", name: "run_program", input: { title: "Venue check", program } } },
    child("l1", "crm.lookup", { input: { name: "Ann" } }),
    child("l2", "crm.lookup", { input: { name: "Bo" } }),
    ...[1, 2, 3, 4].map((n) => child(`e${n}`, "crm.enrich")),
    // The ask is under way: it waits for Maria, not for an approval here.
    {
      tool: {
        id: "call_ask",
        name: "ask_user",
        parent_id: "call_plan",
        status: "running",
        input: { to: ["@maria"], questions: [{ question: "Which venue works?" }] },
        card: { as: "question" },
      },
    },
  ]);
  const panel = page.locator(".tovrel-chat-cu");
  await expect(panel.locator(".tovrel-chat-cu-dh-now")).toHaveText("Now");
  const ask = panel.locator(".tovrel-chat-cu-it", { hasText: "Ask @maria" });
  await expect(ask.locator(".tovrel-chat-cu-quote")).toHaveCount(0);
  await expect(ask).toContainText("Which venue works?");

  const pill = panel.locator(".tovrel-chat-cu-done");
  await expect(pill).toContainText("3 lookups");
  await pill.click();
  await expect(pill).toHaveAttribute("aria-expanded", "true");
  const list = panel.locator(".tovrel-chat-cu-all");
  await expect(list.locator(".tovrel-chat-step-par")).toHaveCount(2);
  await expect(list.locator(".tovrel-chat-step-loop")).toContainText("4× · 800ms");
});
