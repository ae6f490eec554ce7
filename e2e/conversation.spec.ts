// The standalone conversation page against dev-service's scripted agent.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function script(request: APIRequestContext, body: object) {
  expect((await request.post("/__test/agent", { data: body })).ok()).toBe(true);
}

async function openChat(page: Page, request: APIRequestContext, storage: Record<string, string> = {}) {
  await seedStorage(page, { "tovrel.token": await devToken(request), ...storage });
  await page.goto("/?v2chat=scn_launch");
}

async function say(page: Page, text: string) {
  await page.getByPlaceholder("Ask Tovrel…").fill(text);
  await page.getByRole("button", { name: "Send" }).click();
}

const turnPosts = (log: LoggedRequest[]) => log.filter((r) => r.method === "POST" && r.path === "/v1/responses");

test("a first message streams into a new job; the next one goes to that job", async ({ page, request }) => {
  // Five-byte pieces cut the umlauts and the check mark in the middle of their bytes.
  await script(request, { turns: [{ jobId: "job_first", chunkBytes: 5, steps: [{ text: "Grüße " }, { text: "aus Tovrel ✓" }] }] });
  await openChat(page, request);
  await say(page, "hello");
  await expect(page.getByText("Grüße aus Tovrel ✓")).toBeVisible();
  await expect(page.getByRole("button", { name: "Send" })).toHaveText("Send");

  const log = await requestLog(request);
  const [first] = turnPosts(log);
  expect(first.body).toMatchObject({ stream: true, input: "hello", scene_id: "scn_launch" });
  expect(first.body).not.toHaveProperty("job_id");
  expect(first.query).toEqual({ stream_detail: "verbose" });
  expect(first.timezone).toBeTruthy();
  expect(first.contentType).toBe("application/json");
  const snapshotAt = log.findIndex((r) => r.method === "GET" && r.path === "/v2/jobs/job_first");
  expect(snapshotAt).toBeGreaterThan(log.indexOf(first));

  await say(page, "and again");
  await expect(page.getByText("You said: and again")).toBeVisible();
  const second = turnPosts(await requestLog(request))[1];
  expect(second.body).toMatchObject({ input: "and again", job_id: "job_first" });
  expect(second.body).not.toHaveProperty("scene_id");
});

test("Approve posts approve_tool and Reject declines with user_declined", async ({ page, request }) => {
  await script(request, {
    turns: [
      { jobId: "job_ask", responseId: "resp_ask1", steps: [{ text: "May I? " }, { suspend: { id: "call_mail", name: "send_email", input: { to: "ada" } } }] },
      { steps: [{ text: "Sent. " }, { suspend: { id: "call_pay", name: "pay_invoice", input: { amount: 3 } } }] },
    ],
  });
  await openChat(page, request);
  await say(page, "mail ada");
  const mail = page.locator('[data-tool-id="call_mail"]');
  await expect(mail).toContainText("Send Email");
  await expect(mail).toHaveClass(/tovrel-chat-op-suspended/);
  await mail.locator(".tovrel-chat-tool-approve").click();
  // Once approved the call leaves the flow for the turn's foot, whose list shows its row.
  await page.locator(".tovrel-chat-turn-now, .tovrel-chat-turn-line").first().click();
  await expect(mail).toHaveClass(/tovrel-chat-op-completed/);
  const pay = page.locator('[data-tool-id="call_pay"]');
  await expect(pay.getByRole("button", { name: "Approve" })).toBeVisible();
  await pay.locator(".tovrel-chat-tool-reject").click();
  await expect(page.getByText("Understood, I left it.")).toBeVisible();

  const log = await requestLog(request);
  const approval = log.find((r) => r.path === "/v1/responses/resp_ask1/approve_tool");
  expect(approval?.body).toMatchObject({ tool_call_id: "call_mail", stream: true });
  const decline = turnPosts(log).find((r) => (r.body as { previous_response_id?: string }).previous_response_id);
  expect(decline?.body).toMatchObject({ input: [{ type: "function_call_output", call_id: "call_pay", output: "user_declined" }] });
});

test("a file read for this computer runs once through the host and its output is posted again after a 409", async ({ page, request }) => {
  await page.addInitScript(() => {
    const calls: { name: string; args: unknown }[] = [];
    (window as unknown as { __bridgeCalls: typeof calls }).__bridgeCalls = calls;
    const answers: Record<string, (args: { input?: { path?: string } }) => unknown> = {
      host_info: () => ({ platform: "linux", hostname: "e2e-box", os_version: "Test 1", workdir: "/home/e2e" }),
      host_read_file: (args) => ({ path: args.input?.path, content: "hello from disk", encoding: "utf8", mime_type: "text/plain", size_bytes: 15, truncated: false }),
    };
    Object.defineProperty(window, "__TOVREL_HOST__", {
      value: Object.freeze({
        invoke: (name: string, args: { input?: { path?: string } } = {}) => {
          calls.push({ name, args });
          const answer = answers[name];
          return answer ? Promise.resolve(answer(args)) : Promise.reject(new Error(`Command ${name} not found`));
        },
      }),
    });
  });
  await script(request, {
    turns: [
      {
        jobId: "job_host",
        responseId: "resp_host",
        steps: [
          { suspend: { id: "call_here", name: "host_read_file", input: { path: "~/notes.txt" }, target: "client", target_asset_id: "$harness" } },
          { suspend: { id: "call_there", name: "host_read_file", input: { path: "~/secret.txt" }, target: "client", target_asset_id: "host_another_computer0000" } },
        ],
      },
    ],
    conflicts: 1,
  });
  await openChat(page, request, { "tovrel.host.targetId": "host_e2e000000000000000000001" });
  await expect.poll(() => page.evaluate(() => (window as unknown as { __bridgeCalls: { name: string }[] }).__bridgeCalls.map((c) => c.name))).toContain("host_info");
  await say(page, "read my notes");
  await expect(page.getByText("Got the result of host_read_file.")).toBeVisible();
  // The finished read sits in the turn's foot; its list shows the row.
  await page.locator(".tovrel-chat-turn-now, .tovrel-chat-turn-line").first().click();
  await expect(page.locator('[data-tool-id="call_here"]')).toHaveClass(/tovrel-chat-op-completed/);
  await expect(page.locator('[data-tool-id="call_there"]')).toHaveClass(/tovrel-chat-op-suspended/);

  const calls = await page.evaluate(() => (window as unknown as { __bridgeCalls: { name: string; args: unknown }[] }).__bridgeCalls);
  expect(calls.filter((c) => c.name === "host_read_file")).toEqual([{ name: "host_read_file", args: { input: { path: "~/notes.txt" } } }]);

  const harness = { kind: "workstation", targetId: "host_e2e000000000000000000001", platform: "linux", name: "e2e-box", hostname: "e2e-box", osVersion: "Test 1", workdir: "/home/e2e" };
  const outputs = turnPosts(await requestLog(request)).filter((r) => (r.body as { previous_response_id?: string }).previous_response_id);
  expect(outputs).toHaveLength(2);
  expect(outputs[1].body).toEqual(outputs[0].body);
  expect(outputs[0].body).toMatchObject({ previous_response_id: "resp_host", local_harness: harness, input: [{ type: "function_call_output", call_id: "call_here" }] });
  const job = (await (await request.get("/__test/jobs/job_host")).json()) as { outputs: { call_id: string; output: string; local_harness: unknown }[] };
  expect(job.outputs).toHaveLength(1);
  expect(job.outputs[0]).toMatchObject({ call_id: "call_here", local_harness: harness });
  expect(JSON.parse(job.outputs[0].output)).toMatchObject({ path: "~/notes.txt", content: "hello from disk" });
});

test("a cut stream with two failing snapshots catches up by re-attaching, each sentence once", async ({ page, request }) => {
  await script(request, {
    turns: [{ jobId: "job_cut", responseId: "resp_cut", steps: [{ text: "First sentence. " }, { cut: true }, { pause: 1_500 }, { text: "Second sentence. " }, { pause: 3_000 }, { text: "Third sentence." }] }],
  });
  expect((await request.post("/__test/fail", { data: { method: "GET", path: "/v2/jobs/job_cut", status: 503, times: 2 } })).ok()).toBe(true);
  await openChat(page, request);
  await say(page, "tell me three things");
  await expect(page.getByRole("status")).toHaveText("Catching up…");
  await expect(page.getByText("First sentence. Second sentence. Third sentence.")).toBeVisible({ timeout: 10_000 });
  await expect(page.getByRole("status")).toHaveCount(0);
  const text = await page.locator(".tovrel-chat-messages").innerText();
  for (const sentence of ["First sentence.", "Second sentence.", "Third sentence."]) expect(text.split(sentence)).toHaveLength(2);

  const log = await requestLog(request);
  const snapshots = log.filter((r) => r.path === "/v2/jobs/job_cut");
  expect(snapshots.length).toBeGreaterThanOrEqual(3);
  const reattach = log.find((r) => r.method === "GET" && r.path === "/v1/responses/resp_cut");
  expect(reattach?.query).toMatchObject({ stream: "true", stream_detail: "verbose", after_seq: expect.stringMatching(/^\d+$/) });
});

test("a billing failure shows the credits card; a 409 on a new message shows the service's text and then follows", async ({ page, request }) => {
  await script(request, { turns: [{ jobId: "job_bill", steps: [{ text: "Let me " }, { fail: { message: "You are out of credits", type: "billing" } }] }] });
  await openChat(page, request);
  await say(page, "do work");
  const error = page.locator(".tovrel-chat-error");
  await expect(error.locator(".tovrel-chat-credits")).toContainText("Out of compute credits");
  await expect(error.getByRole("button", { name: /Add credits/ })).toBeVisible();

  expect((await request.post("/__test/fail", { data: { method: "POST", path: "/v1/responses", status: 409, body: { error: "Another turn is running in this job" } } })).ok()).toBe(true);
  const before = (await requestLog(request)).length;
  await say(page, "try again");
  await expect(error.locator(".tovrel-chat-error-title")).toHaveText("Couldn't complete");
  await expect(error.locator(".tovrel-chat-error-message")).toHaveText("Another turn is running in this job");
  await expect(page.getByPlaceholder("Ask Tovrel…")).toHaveValue("try again");
  await expect.poll(async () => (await requestLog(request)).slice(before).some((r) => r.method === "GET" && r.path === "/v2/jobs/job_bill")).toBe(true);
});
