// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { createApp } from "./app.ts";
import { frameText } from "./eventStream.ts";
import { FOLLOW_UP, REPLY_DUE } from "./planFixtures.ts";
import type { LoggedRequest } from "./testControls.ts";

function setup() {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = async (url: string, init: RequestInit = {}): Promise<Response> => app.request(`http://127.0.0.1:8787${url}`, init);
  const tokenFor = async (userId = "usr_dev") =>
    ((await (await call("/__test/token", { method: "POST", body: JSON.stringify({ userId }) })).json()) as { token: string }).token;
  const post = (url: string, token: string | null, body?: unknown, headers: Record<string, string> = {}) =>
    call(url, {
      method: "POST",
      headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), "Content-Type": "application/json", ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  const get = (url: string, token: string | null) => call(url, { headers: token ? { Authorization: `Bearer ${token}` } : {} });
  const agent = async (body: unknown) => expect((await post("/__test/agent", null, body)).status).toBe(200);
  const job = async (id: string) => (await (await call(`/__test/jobs/${id}`)).json()) as Record<string, unknown> & { messages: Message[]; turns: { id: string; events: Entry[] }[]; outputs: Record<string, unknown>[] };
  return { call, tokenFor, post, get, agent, job };
}

async function read<T>(answer: Promise<Response>): Promise<T> {
  return (await (await answer).json()) as T;
}

type Entry = { seq: number; name: string; data: string };
type JobSnapshot = { status: string; eventSeq: number; messages: Message[] };
type Posted = { job_id: string; call_id: string; later?: { at: string; says: string } };
type Message = { id: string; role: string; parts: { type: string; text?: string; tool?: Record<string, unknown> }[]; queued?: string; later?: { at: string } };

const frames = (...list: [string | null, unknown][]) => list.map(([name, data]) => frameText(name, JSON.stringify(data))).join("");

describe("turns", () => {
  it("streams a scripted turn with exact frames and names the new job in a header", async () => {
    const { post, tokenFor, agent, job, get } = setup();
    const token = await tokenFor();
    await agent({
      turns: [
        {
          responseId: "resp_one",
          jobId: "job_one",
          steps: [{ reasoning: "hm" }, { text: "Hello " }, { tool: { id: "c1", name: "search", input: { q: "x" }, output: { hits: 2 }, icon: "magnifier" } }, { text: "world" }],
        },
      ],
    });
    const answer = await post("/v1/responses", token, { stream: true, input: "hi", scene_id: "scn_launch" });
    expect(answer.status).toBe(200);
    expect(answer.headers.get("x-tovrel-job-id")).toBe("job_one");
    expect(answer.headers.get("content-type")).toMatch(/^text\/event-stream/);
    expect(await answer.text()).toBe(
      frames(
        ["response.created", { response: { id: "resp_one" } }],
        ["tovrel.reasoning", { delta: "hm" }],
        ["response.output_text.delta", { delta: "Hello ", accumulated_length: 6 }],
        ["tovrel.tool_started", { id: "c1", name: "search", input: { q: "x" }, icon: "magnifier" }],
        ["tovrel.tool_completed", { id: "c1", name: "search", output: { hits: 2 }, icon: "magnifier" }],
        ["response.output_text.delta", { delta: "world", accumulated_length: 5 }],
        ["tovrel.done", { finish_reason: "stop" }],
      ),
    );
    const snapshot = await read<JobSnapshot>(get("/v2/jobs/job_one", token));
    expect(snapshot).toMatchObject({ activeResponseId: null, resumeResponseId: null, status: "idle", eventSeq: 7 });
    expect(snapshot.messages.map((m: Message) => [m.role, m.parts.map((p) => p.text ?? p.tool?.status)])).toEqual([
      ["user", ["hi"]],
      ["assistant", ["hm", "Hello ", "completed", "world"]],
    ]);
    expect((await job("job_one")).turns[0].events.map((e) => e.seq)).toEqual([1, 2, 3, 4, 5, 6, 7]);

    // Without a script the next message in the job is echoed; the job id header is only for new jobs.
    const echo = await post("/v1/responses", token, { stream: true, input: [{ role: "user", content: [{ type: "text", text: "again" }] }], job_id: "job_one" });
    expect(echo.headers.get("x-tovrel-job-id")).toBeNull();
    expect(await echo.text()).toContain('"delta":"You said');
  });

  it("sends raw bytes and byte-level pieces on request, and answers JSON when the script says so", async () => {
    const { post, tokenFor, agent, get } = setup();
    const token = await tokenFor();
    await agent({ turns: [{ chunkBytes: 3, steps: [{ raw: "event:bad\n\n" }, { text: "é✓" }] }, { json: { note: "queued" }, jobId: "job_json", steps: [{ text: "later" }] }] });
    const answer = await post("/v1/responses", token, { stream: true, input: "x", scene_id: "scn_launch" });
    const reader = answer.body!.getReader();
    const pieces: Uint8Array[] = [];
    for (let r = await reader.read(); !r.done; r = await reader.read()) pieces.push(r.value);
    expect(pieces.every((p) => p.length <= 3)).toBe(true);
    const text = new TextDecoder().decode(Buffer.concat(pieces));
    expect(text).toContain("event:bad\n\n");
    expect(text).toContain('"delta":"é✓"');

    const json = await post("/v1/responses", token, { stream: true, input: "y", scene_id: "scn_launch" });
    expect(json.headers.get("content-type")).toMatch(/^application\/json/);
    expect(json.headers.get("x-tovrel-job-id")).toBe("job_json");
    expect(await json.json()).toMatchObject({ status: "in_progress", note: "queued" });
    await expect.poll(async () => (await read<JobSnapshot>(get("/v2/jobs/job_json", token))).status).toBe("idle");
  });

  it("goes on after a cut and replays what a re-attach missed after after_seq, then follows live", async () => {
    const { post, tokenFor, agent, get } = setup();
    const token = await tokenFor();
    await agent({ turns: [{ responseId: "resp_cut", jobId: "job_cut", steps: [{ text: "One. " }, { cut: true }, { text: "Two. " }, { pause: 60 }, { text: "Three." }] }] });
    const answer = await post("/v1/responses", token, { stream: true, input: "go", scene_id: "scn_launch" });
    const first = await answer.text();
    expect(first).toContain("One. ");
    expect(first).not.toContain("Two. ");
    expect(first).not.toContain("tovrel.done");

    const snapshot = await read<JobSnapshot>(get("/v2/jobs/job_cut", token));
    expect(snapshot).toMatchObject({ activeResponseId: "resp_cut", status: "running" });
    const live = await get(`/v1/responses/resp_cut?stream=true&stream_detail=verbose&after_seq=${snapshot.eventSeq}`, token);
    const rest = await live.text();
    const said = (snapshot.messages[1].parts[0].text ?? "") + [...rest.matchAll(/"delta":"([^"]*)"/g)].map((m) => m[1]).join("");
    expect(said).toBe("One. Two. Three.");
    expect(rest.endsWith(frameText("tovrel.done", JSON.stringify({ finish_reason: "stop" })))).toBe(true);

    // A finished turn replays whole and closes.
    expect(await (await get("/v1/responses/resp_cut?stream=true", token)).text()).toContain("One. ");
  });

  it("suspends a call for this computer and takes its output after the scripted 409s", async () => {
    const { post, tokenFor, agent, job, get } = setup();
    const token = await tokenFor();
    const harness = { kind: "workstation", targetId: "host_abc", platform: "linux" };
    await agent({
      turns: [{ responseId: "resp_s", jobId: "job_s", steps: [{ suspend: { id: "call_r", name: "host_read_file", input: { path: "~/a.txt" }, target: "client", target_asset_id: "$harness" } }] }],
      conflicts: 2,
    });
    const text = await (await post("/v1/responses", token, { stream: true, input: "read it", scene_id: "scn_launch", local_harness: harness })).text();
    expect(text).toContain(frameText("tovrel.tool_suspended", JSON.stringify({ id: "call_r", name: "host_read_file", input: { path: "~/a.txt" }, status: "suspended", target: "client", awaits: { form: "result" }, target_asset_id: "host_abc" })));
    expect(await (await get("/v2/jobs/job_s", token)).json()).toMatchObject({ activeResponseId: null, resumeResponseId: "resp_s" });

    const output = { stream: true, previous_response_id: "resp_s", input: [{ type: "function_call_output", call_id: "call_r", output: '{"content":"hi"}' }], local_harness: harness };
    expect((await post("/v1/responses", token, output)).status).toBe(409);
    expect((await post("/v1/responses", token, output)).status).toBe(409);
    const accepted = await post("/v1/responses", token, output);
    expect(accepted.status).toBe(200);
    expect(await accepted.text()).toContain('"output":{"content":"hi"}');
    const seen = await job("job_s");
    expect(seen.outputs).toMatchObject([{ kind: "output", call_id: "call_r", output: '{"content":"hi"}', local_harness: harness }]);
    expect(seen.messages[1].parts[0].tool).toMatchObject({ status: "completed", output: { content: "hi" } });
    // The call is answered; a second output for it is refused.
    expect((await post("/v1/responses", token, output)).status).toBe(400);
  });

  it("approves with override arguments, and cancels only a running turn", async () => {
    const { post, tokenFor, agent, job } = setup();
    const token = await tokenFor();
    await agent({ turns: [{ responseId: "resp_a", jobId: "job_a", steps: [{ suspend: { id: "call_pay", name: "pay", input: { amount: 1 } } }] }] });
    await (await post("/v1/responses", token, { stream: true, input: "pay", scene_id: "scn_launch" })).text();
    const approved = await post("/v1/responses/resp_a/approve_tool", token, { tool_call_id: "call_pay", override_args: { amount: 2 }, stream: true });
    const body = await approved.text();
    expect(body).toContain('"input":{"amount":2}');
    expect((await job("job_a")).outputs).toMatchObject([{ kind: "approval", call_id: "call_pay", override_args: { amount: 2 } }]);

    await agent({ turns: [{ responseId: "resp_long", steps: [{ pause: 2000 }] }] });
    const long = await post("/v1/responses", token, { stream: true, input: "wait", job_id: "job_a" });
    await agent({ turns: [{ responseId: "resp_after", steps: [{ text: "after" }] }] });
    expect((await post("/v1/responses", token, { stream: true, input: "again", job_id: "job_a" })).status).toBe(409);
    expect((await post("/v1/responses/resp_long/cancel", token)).status).toBe(200);
    expect(await long.text()).toContain('"finish_reason":"cancelled"');
    // The refused message did not use up the next script.
    expect(await (await post("/v1/responses", token, { stream: true, input: "now", job_id: "job_a" })).text()).toContain('"id":"resp_after"');
    expect((await post("/v1/responses/resp_long/cancel", token)).status).toBe(409);
    expect((await post("/v1/responses/resp_none/cancel", token)).status).toBe(404);
  });

  it.each([
    ["no session", "POST", "/v1/responses", null, { stream: true, input: "x", scene_id: "scn_launch" }, 401],
    ["no session for a snapshot", "GET", "/v2/jobs/job_x", null, undefined, 401],
    ["a scene the user cannot see", "POST", "/v1/responses", "usr_noor", { stream: true, input: "x", scene_id: "scn_launch" }, 404],
    ["a job the user cannot see", "GET", "/v2/jobs/job_seen", "usr_noor", undefined, 404],
    ["a turn the user cannot see", "GET", "/v1/responses/resp_seen?stream=true", "usr_noor", undefined, 404],
    ["an unknown job", "GET", "/v2/jobs/job_unknown", "usr_dev", undefined, 404],
    ["neither job nor scene", "POST", "/v1/responses", "usr_dev", { stream: true, input: "x" }, 400],
    ["an input that is neither text nor a user item", "POST", "/v1/responses", "usr_dev", { stream: true, input: [1, 2], scene_id: "scn_launch" }, 400],
    ["an output for a call that is not suspended", "POST", "/v1/responses", "usr_dev", { stream: true, previous_response_id: "resp_seen", input: [{ type: "function_call_output", call_id: "nope", output: "x" }] }, 400],
    ["an approval for a call that is not suspended", "POST", "/v1/responses/resp_seen/approve_tool", "usr_dev", { tool_call_id: "nope", stream: true }, 400],
    ["a bad after_seq", "GET", "/v1/responses/resp_seen?stream=true&after_seq=x", "usr_dev", undefined, 400],
    ["a message without content", "POST", "/v2/messages", "usr_dev", { job_id: "job_seen", client_message_id: "l1" }, 400],
  ] as const)("refuses %s", async (_name, method, url, user, body, status) => {
    const { post, get, tokenFor, agent } = setup();
    const dev = await tokenFor();
    await agent({ turns: [{ responseId: "resp_seen", jobId: "job_seen", steps: [{ text: "hi" }] }] });
    await (await post("/v1/responses", dev, { stream: true, input: "x", scene_id: "scn_launch" })).text();
    const token = user === null ? null : await tokenFor(user);
    const answer = method === "GET" ? await get(url, token) : await post(url, token, body);
    expect(answer.status).toBe(status);
    expect(await answer.json()).toHaveProperty("error");
  });
});

describe("queue, posts, plans and waits", () => {
  it("queues during a turn, holds, reschedules, withdraws and reads the queue into the turn", async () => {
    const { post, tokenFor, agent, get } = setup();
    const token = await tokenFor();
    await agent({ turns: [{ responseId: "resp_q", jobId: "job_q", steps: [{ pause: 150 }, { read: true }, { text: "Read it." }] }] });
    const stream = post("/v1/responses", token, { stream: true, input: "start", scene_id: "scn_launch" }).then((r) => r.text());
    await new Promise((resolve) => setTimeout(resolve, 30));
    const next = await read<Posted>(post("/v2/messages", token, { job_id: "job_q", content: "also this", client_message_id: "loc1" }));
    await agent({ hold: { at: "1h", says: "in an hour" } });
    const held = await read<Posted>(post("/v2/messages", token, { job_id: "job_q", content: "later", client_message_id: "loc2" }));
    expect(held.later).toMatchObject({ says: "in an hour" });
    expect(Date.parse(held.later?.at ?? "") - Date.now()).toBeGreaterThan(3_500_000);
    const moved = await read<unknown>(post(`/v2/messages/${held.call_id}/reschedule`, token, { at: "2030-01-02T03:04:05Z" }));
    expect(moved).toEqual({ later: { at: "2030-01-02T03:04:05.000Z" } });
    expect((await post(`/v2/messages/${held.call_id}/reschedule`, token, { at: "soon" })).status).toBe(400);

    const text = await stream;
    expect(text).toContain(frameText("tovrel.read", JSON.stringify({ ids: [next.call_id] })));
    const snapshot = await read<JobSnapshot>(get("/v2/jobs/job_q", token));
    expect(snapshot.messages.map((m: Message) => [m.role, m.queued ?? null, m.parts.map((p) => p.text).join("")])).toEqual([
      ["user", null, "start"],
      ["assistant", null, ""],
      ["user", "later", "later"],
      ["user", null, "also this"],
      ["assistant", null, "Read it."],
    ]);
    expect((await post(`/v2/messages/${held.call_id}/withdraw`, token)).status).toBe(200);
    expect((await post(`/v2/messages/${held.call_id}/withdraw`, token)).status).toBe(404);
  });

  it("posts into a new job in a scene, and controls plans and waits", async () => {
    const { post, tokenFor, agent, get } = setup();
    const token = await tokenFor();
    const posted = await read<Posted>(post("/v2/messages", token, { scene_id: "scn_launch", content: "note", client_message_id: "l1" }));
    expect(posted.job_id).toMatch(/^job_/);
    expect(await read<unknown>(get(`/v2/jobs/${posted.job_id}`, token))).toMatchObject({ reply_mode: "mentions", status: "idle" });

    await agent({ turns: [{ steps: [{ tool: { id: "plan_1", name: "run_program", status: "running" } }, { tool: { id: "wait_1", name: "wait", status: "running" } }] }] });
    await (await post("/v1/responses", token, { stream: true, input: "plan", job_id: posted.job_id })).text();
    expect((await post("/v2/plans/plan_1/cancel", token)).status).toBe(200);
    expect((await post("/v2/waits/wait_1/reschedule", token, { at: "1h" })).status).toBe(200);
    expect((await post("/v2/waits/wait_1/now", token)).status).toBe(200);
    expect((await post("/v2/plans/wait_1/cancel", token)).status).toBe(404);
    const tools = (await read<JobSnapshot>(get(`/v2/jobs/${posted.job_id}`, token))).messages.flatMap((m: Message) => m.parts.map((p) => p.tool).filter(Boolean));
    expect(tools).toMatchObject([
      { id: "plan_1", status: "failed", error: "Cancelled." },
      { id: "wait_1", status: "completed" },
    ]);
  });
});

describe("plans", () => {
  const toolsOf = (snapshot: { messages: Message[] }) => new Map(snapshot.messages.flatMap((m) => m.parts.flatMap((p) => (p.tool ? [[p.tool.id as string, p.tool] as const] : []))));

  it("plays a plan whose wait lapses: waits keep their target, ended calls their end time, later turns time the wait out and end the plan", async () => {
    const { post, tokenFor, agent, job } = setup();
    const token = await tokenFor();
    await agent({ script: "plan-follow-up-lapses" });
    const first = await post("/v1/responses", token, { stream: true, input: "follow up with Jane", scene_id: "scn_launch" });
    const jobId = first.headers.get("x-tovrel-job-id")!;
    const stream = await first.text();
    expect(stream).toContain(frameText("tovrel.tool_suspended", JSON.stringify({ id: "c-wait", name: "await_event", input: { on: "gmail:inbox", match: { "payload.from": "jane.doe@example.com" }, within: "2d" }, status: "suspended", target: "event", awaits: { form: "event" }, parent_id: "call_plan", deadline_at: REPLY_DUE })));
    let tools = toolsOf(await job(jobId));
    expect(tools.get("call_plan")).toMatchObject({ status: "suspended", target: "event", awaits: { form: "event" }, input: FOLLOW_UP });
    expect(tools.get("c-send")).toMatchObject({ status: "completed", parentId: "call_plan", durationMs: 200, endedAt: expect.any(String) as string });
    expect(tools.get("c-wait")).toMatchObject({ status: "suspended", parentId: "call_plan", deadlineAt: REPLY_DUE });
    expect(tools.get("c-wait")).not.toHaveProperty("endedAt");

    await (await post("/v1/responses", token, { stream: true, input: "any word from Jane?", job_id: jobId })).text();
    tools = toolsOf(await job(jobId));
    expect(tools.get("c-wait")).toMatchObject({ status: "completed", output: { timed_out: true }, parentId: "call_plan", endedAt: expect.any(String) as string });
    expect(tools.get("c-no")).toMatchObject({ status: "completed", parentId: "call_plan" });
    // The step a later turn ran stays in the plan's message.
    const planMessage = (await job(jobId)).messages.find((m) => m.parts.some((p) => p.tool?.id === "call_plan"))!;
    expect(planMessage.parts.flatMap((p) => (p.tool ? [p.tool.id] : []))).toEqual(["call_plan", "c-send", "c-wait", "c-no"]);
    expect(tools.get("call_plan")).toMatchObject({ status: "suspended" });

    await (await post("/v1/responses", token, { stream: true, input: "thanks", job_id: jobId })).text();
    const plan = toolsOf(await job(jobId)).get("call_plan")!;
    expect(plan).toMatchObject({ status: "completed", output: { bindings: { sent: true, reply: null }, unbound: [] } });
    expect(Date.parse(plan.endedAt as string)).toBeGreaterThan(Date.parse(tools.get("c-wait")!.endedAt as string) - 1);
  });

  it("a plan that a later turn ends ended after the message that started that turn, also within one millisecond", async () => {
    vi.useFakeTimers({ toFake: ["Date"], now: Date.parse("2026-03-02T09:00:00Z") });
    try {
      const { post, tokenFor, agent, job } = setup();
      const token = await tokenFor();
      await agent({ script: "plan-brief-stops" });
      const first = await post("/v1/responses", token, { stream: true, input: "brief me tomorrow morning", scene_id: "scn_launch" });
      const jobId = first.headers.get("x-tovrel-job-id")!;
      await first.text();
      await (await post("/v1/responses", token, { stream: true, input: "is the brief still on?", job_id: jobId })).text();
      const { messages } = await job(jobId);
      const asked = messages.filter((m) => m.role === "user").at(-1) as Message & { createdAt: string };
      const plan = toolsOf({ messages }).get("call_brief")!;
      expect(plan).toMatchObject({ status: "failed" });
      expect(Date.parse(plan.endedAt as string)).toBeGreaterThan(Date.parse(asked.createdAt));
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["a named script that does not exist", { script: "plan-none" }],
    ["a script name that is not a text", { script: 3 }],
  ])("refuses %s", async (_name, body) => {
    const { post } = setup();
    expect((await post("/__test/agent", null, body)).status).toBe(400);
  });

  const heldPlan = [
    { text: "Two mails to approve." },
    { suspend: { id: "plan_h", name: "run_program", input: { title: "Two mails", program: [{ op: "send_email" }, { op: "send_email" }] } } },
    { tool: { id: "h0", name: "crm.lookup", parent_id: "plan_h", output: { id: 7 } } },
    { suspend: { id: "h1", name: "send_email", parent_id: "plan_h", input: { to: "a@example.com" } } },
    { suspend: { id: "h2", name: "send_email", parent_id: "plan_h", input: { to: "b@example.com" } } },
    { suspend: { id: "other", name: "send_email", input: { to: "c@example.com" } } },
  ];

  it.each([
    [
      "with nothing scripted the plan ends with its steps' results",
      [],
      { status: "completed", output: { bindings: {}, unbound: [{ id: 7 }, { approved: true }, { approved: true }] }, approval: { at: expect.any(String) as string } },
    ],
    ["with a script the plan runs on", [{ steps: [{ text: "Sending." }] }], { status: "running" }],
    [
      "a script may end the plan itself",
      [{ steps: [{ tool: { name: "run_program", output: { bindings: { sent: 2 } } } }] }],
      { status: "completed", output: { bindings: { sent: 2 } } },
    ],
  ])("approving a plan approves the steps it holds: %s", async (_name, after, planAfter) => {
    const { post, tokenFor, agent, job } = setup();
    const token = await tokenFor();
    await agent({ turns: [{ responseId: "resp_h", jobId: "job_h", steps: heldPlan }, ...after] });
    await (await post("/v1/responses", token, { stream: true, input: "send both", scene_id: "scn_launch" })).text();
    await (await post("/v1/responses/resp_h/approve_tool", token, { tool_call_id: "plan_h", stream: true })).text();
    const tools = toolsOf(await job("job_h"));
    expect(tools.get("plan_h")).toMatchObject(planAfter);
    for (const id of ["h1", "h2"]) expect(tools.get(id)).toMatchObject({ status: "completed", approval: { at: expect.any(String) as string }, endedAt: expect.any(String) as string });
    // A held call that is no step of the plan still waits.
    expect(tools.get("other")).toMatchObject({ status: "suspended" });
  });

  it("declining a plan declines the steps it holds", async () => {
    const { post, tokenFor, agent, job } = setup();
    const token = await tokenFor();
    await agent({ turns: [{ responseId: "resp_h", jobId: "job_h", steps: heldPlan }] });
    await (await post("/v1/responses", token, { stream: true, input: "send both", scene_id: "scn_launch" })).text();
    await (await post("/v1/responses", token, { stream: true, previous_response_id: "resp_h", input: [{ type: "function_call_output", call_id: "plan_h", output: "user_declined" }] })).text();
    const tools = toolsOf(await job("job_h"));
    for (const id of ["plan_h", "h1", "h2"]) expect(tools.get(id)).toMatchObject({ status: "rejected", error: "user_declined", endedAt: expect.any(String) as string });
    expect(tools.get("other")).toMatchObject({ status: "suspended" });
  });
});

describe("cross-origin and the request log", () => {
  it("allows the time-zone header, exposes the job id header and logs both headers", async () => {
    const { call, post, tokenFor } = setup();
    const preflight = await call("/v1/responses", {
      method: "OPTIONS",
      headers: { Origin: "tovrel://localhost", "Access-Control-Request-Method": "POST", "Access-Control-Request-Headers": "x-tovrel-timezone,content-type,authorization" },
    });
    expect(preflight.headers.get("access-control-allow-headers")?.toLowerCase()).toContain("x-tovrel-timezone");
    const token = await tokenFor();
    const answer = await post("/v1/responses", token, { stream: true, input: "x", scene_id: "scn_launch" }, { Origin: "tovrel://localhost", "X-Tovrel-Timezone": "Europe/Oslo" });
    expect(answer.headers.get("access-control-expose-headers")).toContain("X-Tovrel-Job-Id");
    await answer.text();
    const log = (await (await call("/__test/requests")).json()) as LoggedRequest[];
    expect(log.find((r) => r.path === "/v1/responses")).toMatchObject({ contentType: "application/json", timezone: "Europe/Oslo" });
  });
});
