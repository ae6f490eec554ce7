// Cards a person acts on, in the standalone conversation against dev-service's scripted agent:
// what the person sees, and exactly what reaches the service.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function ok(request: APIRequestContext, path: string, data: object) {
  expect((await request.post(path, { data })).ok()).toBe(true);
}

/** A turn that suspends the given calls, started from the chat page, and the script for what follows. */
async function startTurn(page: Page, request: APIRequestContext, steps: object[], after: object[][] = []) {
  await ok(request, "/__test/agent", { turns: [{ jobId: "job_cards", responseId: "resp_cards", steps }, ...after.map((next) => ({ steps: next }))] });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
  await page.getByPlaceholder("Ask Tovrel…").fill("go on");
  await page.getByRole("button", { name: "Send" }).click();
}

const approvals = (log: LoggedRequest[]) => log.filter((r) => r.method === "POST" && r.path.endsWith("/approve_tool"));
const outputs = (log: LoggedRequest[]) =>
  log.filter((r) => r.method === "POST" && r.path === "/v1/responses" && Array.isArray((r.body as { input?: unknown }).input));
const outputOf = (entry: LoggedRequest) => (entry.body as { input: { call_id: string; output: string }[] }).input[0];

const transferInput = { recipient: "Ana Ruiz", targetAmount: 250, targetCurrency: "EUR", sourceCurrency: "USD", reference: "Rent May" };
const transferCard = { as: "pay", to: "recipient", shown: { send: "$272.40", fee: "1.40 USD", rate: "1 USD = 0.92 EUR", site: "Wise" } };

test("a transfer: the sheet, an edited reference sent once, then sending and sent", async ({ page, request }) => {
  await startTurn(
    page,
    request,
    [{ text: "Ready to pay. " }, { suspend: { id: "call_t", name: "wise_send", title: "Send money", input: transferInput, card: transferCard } }],
    [[{ tool: { name: "wise_send", status: "running" } }, { pause: 1_200 }, { tool: { id: "call_t", name: "wise_send", output: "**Status:** outgoing_payment_sent" } }, { text: "Done." }]],
  );
  const card = page.locator(".tovrel-chat-transfer");
  await expect(card.locator(".tovrel-chat-transfer-to")).toHaveText("To Ana Ruiz · EURWise");
  await expect(card.getByText("€250.00", { exact: true })).toBeVisible();
  await expect(card.getByText("You send $272.40")).toBeVisible();
  await expect(card.getByText("1.40 USD fee · 1 USD = 0.92 EUR")).toBeVisible();

  const reference = card.getByPlaceholder("Add a reference");
  await reference.fill("Rent June");
  await card.getByRole("button", { name: "Undo" }).click();
  await expect(reference).toHaveValue("Rent May");
  await reference.fill("Rent May + June");
  await card.getByRole("button", { name: "Send €250.00" }).dblclick();

  await expect(page.locator(".tovrel-chat-transfer .tovrel-chat-draft-chip")).toHaveText("Sending");
  await expect(page.getByText("Sending transfer")).toBeVisible();
  await expect(page.locator(".tovrel-chat-transfer .tovrel-chat-draft-chip")).toHaveText("Sent");
  await expect(page.locator(".tovrel-chat-transfer")).toContainText("1.40 USD fee · 1 USD = 0.92 EUR · Ref Rent May + June · Completed");
  await expect(page.locator(".tovrel-chat-transfer .tovrel-chat-draft-recipient")).toHaveText("Transfer to Ana Ruizedited");

  const sent = await logged(request, approvals, 1);
  expect(sent[0].body).toMatchObject({ tool_call_id: "call_t", override_args: { ...transferInput, reference: "Rent May + June" } });
  expect(sent[0].body).not.toHaveProperty("always");
});

test("a payment page: 'Don't pay' declines, and the card reads 'Not paid'", async ({ page, request }) => {
  await startTurn(page, request, [
    { suspend: { id: "call_p", name: "browser_pay", input: { label: "Place order", what: "The blue mug", amount: "$18" }, card: { as: "pay", shown: { total: "$19.99", says: "Pay now", site: "mugs.example" } } } },
  ]);
  const card = page.locator(".tovrel-chat-pay");
  await expect(card.getByText("Presses “Pay now”")).toBeVisible();
  await expect(card.getByText("Total on the page", { exact: true })).toBeVisible();
  await card.getByRole("button", { name: "Don't pay" }).click();
  await expect(card.locator(".tovrel-chat-draft-chip")).toHaveText("Not paid");
  await expect(card.getByRole("button")).toHaveCount(0);
  const declined = await logged(request, outputs, 1);
  expect(declined.map(outputOf)).toEqual([{ type: "function_call_output", call_id: "call_p", output: "user_declined" }]);
  expect(approvals(await requestLog(request))).toHaveLength(0);
});

test("an SQL statement edited into a DELETE, always allowed in this scene, reports the rows deleted", async ({ page, request }) => {
  const sql = "UPDATE logs SET kept = true WHERE age > 30";
  await startTurn(
    page,
    request,
    [{ suspend: { id: "call_q", name: "postgres_execute", title: "Run SQL", input: { sql }, card: { as: "query" } } }],
    [[{ tool: { name: "postgres_execute", output: { rowCount: 3 } } }, { text: "Cleaned." }]],
  );
  const card = page.locator(".tovrel-chat-query");
  const verb = card.locator(".tovrel-chat-query-verb");
  await expect(verb).toHaveText("UPDATE");
  await expect(verb).toHaveAttribute("data-tone", "warn");
  await expect(card.getByRole("button", { name: "Run update on logs" })).toBeVisible();

  await card.getByLabel("Statement").fill("DELETE FROM logs WHERE age > 30");
  await expect(verb).toHaveText("DELETE");
  await expect(verb).toHaveAttribute("data-tone", "danger");
  await expect(card.getByRole("button", { name: "Delete from logs" })).toBeVisible();

  await card.getByRole("button", { name: "Approve always…" }).click();
  const scene = card.getByRole("menuitem", { name: "Always allow DELETE … this scene" });
  await scene.focus();
  await page.keyboard.press("Enter");
  await expect(page.locator(".tovrel-chat-query .tovrel-chat-draft-chip")).toHaveText("Deleted · 3 rows");

  const sent = await logged(request, approvals, 1);
  expect(sent[0].body).toMatchObject({
    tool_call_id: "call_q",
    override_args: { sql: "DELETE FROM logs WHERE age > 30" },
    always: { scope: "scene", field: "sql", prefix: "DELETE" },
  });
});

test("an HTML mail edited in its frame, with the choice flipped, is sent with exactly those arguments and opens after", async ({ page, request, context }) => {
  const input = { to: "Ana Ruiz <ana@x.io>", subject: "Plan", body: "<p>Hello <b>Ana</b></p>", urgent: false };
  const preview = { assetRef: { type: "message/sent", url: "https://mail.example/m/1", name: "Plan" } };
  await startTurn(
    page,
    request,
    [
      {
        suspend: {
          id: "call_m",
          name: "mail_send",
          title: "Send mail",
          input,
          formats: { body: { media: "text/html" } },
          card: { as: "message", to: "to", subject: "subject", body: "body", choice: { field: "urgent", on: "Urgent", off: "Normal" } },
        },
      },
    ],
    [[{ tool: { name: "mail_send", output: { id: "m1" }, preview } }, { text: "Sent." }]],
  );
  const card = page.locator(".tovrel-chat-draft.is-message");
  const body = page.frameLocator(".tovrel-chat-draft.is-message iframe").locator("body");
  await body.locator("b").click();
  await page.keyboard.press("End");
  await page.keyboard.type(" and Ben");
  await expect(card.getByText("Edited ·")).toBeVisible();
  const edited = await body.innerHTML();
  expect(edited).toContain("and Ben");
  await card.getByText("Urgent").click();
  await card.getByRole("button", { name: "Send", exact: true }).click();
  await expect(page.locator(".tovrel-chat-draft.is-message .tovrel-chat-draft-chip")).toHaveText("Sent");

  const sent = await logged(request, approvals, 1);
  expect((sent[0].body as { override_args: unknown }).override_args).toEqual({ ...input, body: edited, urgent: true });

  await context.route("https://mail.example/**", (route) => route.fulfill({ body: "<title>Mail</title>", contentType: "text/html" }));
  const opened = context.waitForEvent("page");
  await page.locator(".tovrel-chat-draft.is-message").getByRole("button", { name: "Open" }).click();
  expect((await opened).url()).toBe("https://mail.example/m/1");
});

test("a handoff: copied, answered 700 ms later, then the reply with a screenshot goes back to the agent", async ({ page, request, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const card = { as: "message", to: "phone", body: "text", sentBy: "sender", waitsForReply: true };
  await startTurn(page, request, [{ suspend: { id: "call_h", name: "hand_off", form: "handoff", input: { phone: "+1 555 0100", text: "See you at 6", sender: "You" }, card } }]);
  const handoff = page.locator(".tovrel-chat-handoff");
  await expect(handoff.getByText("Message to")).toHaveText("Message to +1 555 0100 · You sends it");
  await handoff.getByLabel("Message").fill("See you at 7");
  const copiedAt = Date.now();
  await handoff.getByRole("button", { name: "Copy" }).click();
  await expect(handoff.getByRole("button", { name: "Copied" })).toBeVisible();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe("See you at 7");

  await expect(handoff.getByText("Waiting for +1 555 0100's reply")).toBeVisible();
  const answered = await logged(request, outputs, 1);
  expect(answered.map(outputOf)).toEqual([{ type: "function_call_output", call_id: "call_h", output: JSON.stringify({ sent: "See you at 7" }) }]);
  expect(answered[0].at - copiedAt).toBeGreaterThanOrEqual(650);

  await handoff.getByRole("button", { name: "Paste reply" }).click();
  await handoff.getByLabel("Screenshots").setInputFiles({ name: "reply.png", mimeType: "image/png", buffer: Buffer.from("fake png bytes") });
  await expect(handoff.locator("img[data-state=done]")).toBeVisible();
  await handoff.getByPlaceholder("Paste what they said, or a screenshot").fill("  Works for me  ");
  await handoff.getByRole("button", { name: "Send to agent" }).click();
  await expect(page.locator(".tovrel-chat-handoff .tovrel-chat-draft-chip")).toHaveText("Replied");
  await expect(page.locator(".tovrel-chat-handoff").getByText("Works for me")).toBeVisible();

  await logged(request, outputs, 2);
  const log = await requestLog(request);
  const presign = log.find((r) => r.method === "POST" && r.path === "/api/uploads/presign");
  const put = log.find((r) => r.method === "PUT" && r.path.startsWith("/uploads/put/"));
  expect(presign).toBeTruthy();
  expect(put?.authorization ?? null).toBeNull();
  const reply = JSON.parse(outputs(log).map(outputOf)[1].output) as { reply: string; files: { url: string; name: string; size: number; mimeType: string }[] };
  expect(reply).toMatchObject({ reply: "Works for me", files: [{ name: "reply.png", size: 14, mimeType: "image/png" }] });
  expect(reply.files[0].url).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/files\//);
});

const questions = [
  { question: "Which plan?", options: [{ label: "Basic" }, { label: "Pro" }] },
  { question: "Which add-ons?", multiSelect: true, options: [{ label: "Backups" }, { label: "Support" }] },
];
const asked = (id: string, status: string, extra: object = {}) => ({
  type: "tool",
  tool: { id, name: "ask_user", status, card: { as: "question" }, input: { questions: [{ question: `Asked in ${id}?`, options: ["Yes", "No"] }] }, ...extra },
});

test("questions answered by keyboard send exact answers, and others' questions read as dismissed or waiting", async ({ page, request }) => {
  await startTurn(page, request, [
    {
      history: {
        messages: [
          { role: "assistant", parts: [asked("call_old", "rejected"), asked("call_other", "suspended", { awaits: { form: "question" }, waitingOn: { you: false, who: ["Ana", "Ben"] } })] },
        ],
      },
    },
    { suspend: { id: "call_ask", name: "ask_user", form: "question", input: { questions }, card: { as: "question" } } },
  ]);
  const rejected = page.locator(".tovrel-chat-ask").filter({ hasText: "Asked in call_old?" });
  await expect(rejected).toContainText("Dismissed");
  const waiting = page.locator(".tovrel-chat-ask").filter({ hasText: "Asked in call_other?" });
  await expect(waiting).toContainText("Waiting on Ana, Ben");
  await expect(waiting.getByRole("button")).toHaveCount(0);

  const card = page.locator(".tovrel-chat-ask:not(.is-settled)");
  await card.getByRole("button", { name: /Pro/ }).focus();
  await page.keyboard.press("Enter");
  await expect(card.getByText("Which add-ons?")).toBeVisible();
  await card.getByRole("button", { name: /Support/ }).focus();
  await page.keyboard.press("Enter");
  await card.getByRole("button", { name: /Backups/ }).focus();
  await page.keyboard.press("Enter");
  const other = card.getByPlaceholder("Something else");
  await other.fill("Priority queue");

  await card.getByRole("button", { name: "Back", exact: true }).click();
  await expect(card.getByRole("button", { name: /Pro/ })).toHaveAttribute("aria-pressed", "true");
  await card.getByRole("button", { name: /Pro/ }).focus();
  await page.keyboard.press("Enter");
  await expect(card.getByRole("button", { name: /Support/ })).toHaveAttribute("aria-pressed", "true");
  await expect(other).toHaveValue("Priority queue");

  // A refused answer hands the question back with everything picked, ready to send again.
  await ok(request, "/__test/fail", { method: "POST", path: "/v1/responses", status: 500, body: { error: "The agent is busy." } });
  await other.press("Enter");
  await expect(page.getByText("The agent is busy.").first()).toBeVisible();
  await expect(card.getByRole("button", { name: /Support/ })).toHaveAttribute("aria-pressed", "true");
  await expect(card.getByRole("button", { name: /Backups/ })).toHaveAttribute("aria-pressed", "true");
  await expect(other).toHaveValue("Priority queue");

  await other.press("Enter");
  await expect(page.locator(".tovrel-chat-ask.is-settled").filter({ hasText: "Which plan?" })).toContainText("Priority queue");
  const sent = (await logged(request, outputs, 2)).map(outputOf);
  for (const answer of sent) {
    expect(answer.call_id).toBe("call_ask");
    expect(JSON.parse(answer.output)).toEqual({ answers: { "Which plan?": "Pro", "Which add-ons?": ["Support", "Backups", "Priority queue"] } });
  }
  await expect(page.locator(".tovrel-chat-ask.is-settled").filter({ hasText: "Which plan?" })).toHaveAttribute("data-status", "completed");
});
