// Tool calls that wait in the standalone conversation: the buttons that answer them, and the notice
// where a call meant for this computer cannot run.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function startTurn(page: Page, request: APIRequestContext, steps: object[]) {
  expect((await request.post("/__test/agent", { data: { turns: [{ jobId: "job_rows", responseId: "resp_rows", steps }] } })).ok()).toBe(true);
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
  await page.getByPlaceholder("Ask Tovrel…").fill("tidy up");
  await page.getByRole("button", { name: "Send" }).click();
}

const continuations = (log: LoggedRequest[]) =>
  log.filter((r) => r.method === "POST" && r.path === "/v1/responses" && (r.body as { previous_response_id?: string }).previous_response_id);

test("two waiting calls each answer for themselves: Reject declines one, Approve approves the other, and each row's buttons go at once", async ({ page, request }) => {
  await startTurn(page, request, [
    { text: "Two things need you. " },
    { suspend: { id: "call_mail", name: "gmail_send_email", input: { to: "ada@x.test", subject: "Quarterly numbers" } } },
    { suspend: { id: "call_del", name: "delete_file", input: { path: "/reports/old.csv" } } },
  ]);
  const mail = page.locator('[data-tool-id="call_mail"]');
  const del = page.locator('[data-tool-id="call_del"]');
  await expect(mail).toContainText("Send Email");
  await expect(mail).toContainText("Quarterly numbers");
  await expect(mail).toContainText("review");
  await expect(del).toContainText("Delete File");
  for (const row of [mail, del]) {
    await expect(row.getByRole("button", { name: "Approve" })).toBeVisible();
    await expect(row.getByRole("button", { name: "Reject" })).toBeVisible();
  }

  await del.getByRole("button", { name: "Reject" }).click();
  await expect(del.getByRole("button", { name: /Approve|Reject/ })).toHaveCount(0, { timeout: 1_000 });
  await expect(mail.getByRole("button", { name: "Approve" })).toBeVisible();
  await expect(page.getByText("Understood, I left it.")).toBeVisible();

  await mail.getByRole("button", { name: "Approve" }).click();
  await expect(mail.getByRole("button", { name: /Approve|Reject/ })).toHaveCount(0, { timeout: 1_000 });
  await expect(page.getByText("Done.")).toBeVisible();

  const log = await requestLog(request);
  const [decline] = continuations(log);
  expect(decline.body).toMatchObject({ stream: true, previous_response_id: "resp_rows", input: [{ type: "function_call_output", call_id: "call_del", output: "user_declined" }] });
  const approvals = log.filter((r) => r.method === "POST" && /^\/v1\/responses\/[^/]+\/approve_tool$/.test(r.path));
  expect(approvals).toHaveLength(1);
  expect(approvals[0].body).toMatchObject({ tool_call_id: "call_mail" });
  expect(continuations(log)).toHaveLength(1);
});

test("a call for this computer in a plain browser shows the device notice and no buttons", async ({ page, request }) => {
  await startTurn(page, request, [
    { text: "Running it on your machine. " },
    { suspend: { id: "call_exec", name: "host_exec", input: { command: "ls ~/reports" }, target: "client", target_asset_id: "$harness" } },
  ]);
  const row = page.locator('[data-tool-id="call_exec"]');
  await expect(row.getByText("This runs on your device, not in this browser. Open this job in the Tovrel app.")).toBeVisible();
  await expect(row).toHaveClass(/tovrel-chat-op-suspended/);
  await expect(row.getByRole("button", { name: /Run|Approve|Reject/ })).toHaveCount(0);
  await page.waitForTimeout(500);
  expect(continuations(await requestLog(request))).toHaveLength(0);
});
