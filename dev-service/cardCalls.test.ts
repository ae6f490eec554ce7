// @vitest-environment node
// Calls that cards answer: approvals with edits and rules, declines, handoffs with their replies, questions.
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";

type Tool = Record<string, unknown>;
type Snapshot = { messages: { parts: { type: string; tool?: Tool }[] }[]; outputs: Record<string, unknown>[]; status: string };

function setup() {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = async (url: string, init: RequestInit = {}): Promise<Response> => app.request(`http://127.0.0.1:8787${url}`, init);
  const post = (url: string, token: string | null, body: unknown) =>
    call(url, { method: "POST", headers: { ...(token ? { Authorization: `Bearer ${token}` } : {}), "Content-Type": "application/json" }, body: JSON.stringify(body) });
  const snapshot = async (id: string) => (await (await call(`/__test/jobs/${id}`)).json()) as Snapshot;
  const tool = async (jobId: string, id: string) =>
    (await snapshot(jobId)).messages.flatMap((m) => m.parts).find((p) => p.type === "tool" && p.tool?.id === id)?.tool as Tool;
  /** A job whose first turn suspends one call. */
  async function suspended(suspend: Tool) {
    const token = ((await (await call("/__test/token", { method: "POST", body: JSON.stringify({ userId: "usr_dev" }) })).json()) as { token: string }).token;
    await post("/__test/agent", null, { turns: [{ responseId: "resp_1", jobId: "job_c", steps: [{ suspend }] }] });
    await (await post("/v1/responses", token, { stream: true, input: "go", scene_id: "scn_launch" })).text();
    const output = async (output: string) => post("/v1/responses", token, { stream: true, previous_response_id: "resp_1", input: [{ type: "function_call_output", call_id: suspend.id, output }] });
    return { token, output };
  }
  return { post, snapshot, tool, suspended };
}

describe("approvals", () => {
  it("applies override_args, records when it was approved and that it was edited, and keeps the rule", async () => {
    const { post, tool, snapshot, suspended } = setup();
    const { token } = await suspended({ id: "call_t", name: "wise_send", input: { reference: "a" }, card: { as: "pay", to: "to" }, title: "Send" });
    expect(await tool("job_c", "call_t")).toMatchObject({ card: { as: "pay" }, title: "Send", awaits: { form: "approve" } });
    await post("/__test/agent", null, { turns: [{ steps: [{ tool: { name: "wise_send", output: "**Status:** outgoing_payment_sent" } }, { text: "Sent." }] }] });
    const body = { tool_call_id: "call_t", override_args: { reference: "b" }, always: { scope: "scene", field: "sql", prefix: "DELETE" }, stream: true };
    const stream = await (await post("/v1/responses/resp_1/approve_tool", token, body)).text();
    expect(stream).toContain('"edited":true');
    const done = await tool("job_c", "call_t");
    expect(done).toMatchObject({ status: "completed", input: { reference: "b" }, edited: true, output: "**Status:** outgoing_payment_sent" });
    expect(Date.parse((done.approval as { at: string }).at)).not.toBeNaN();
    expect((await snapshot("job_c")).outputs).toMatchObject([{ kind: "approval", override_args: { reference: "b" }, always: body.always }]);
  });

  it.each<[string, Tool, Record<string, unknown>]>([
    ["a call that waits for an answer, not an approval", { id: "call_x", name: "hand_off", form: "handoff" }, { tool_call_id: "call_x" }],
    ["override_args that are not an object", { id: "call_x", name: "pay" }, { tool_call_id: "call_x", override_args: "x" }],
    ["a rule without a scope", { id: "call_x", name: "pay" }, { tool_call_id: "call_x", always: { field: "sql", prefix: "x" } }],
    ["a field without a prefix", { id: "call_x", name: "pay" }, { tool_call_id: "call_x", always: { scope: "job", field: "sql" } }],
  ])("refuses %s", async (_name, suspend, body) => {
    const { post, tool, suspended } = setup();
    const { token } = await suspended(suspend);
    expect((await post("/v1/responses/resp_1/approve_tool", token, { ...body, stream: true })).status).toBe(400);
    expect(await tool("job_c", "call_x")).toMatchObject({ status: "suspended" });
  });

  it("a decline rejects the call", async () => {
    const { tool, suspended } = setup();
    const { output } = await suspended({ id: "call_d", name: "pay" });
    expect((await output("user_declined")).status).toBe(200);
    expect(await tool("job_c", "call_d")).toMatchObject({ status: "rejected" });
  });
});

describe("answers", () => {
  const handoff = (waitsForReply: boolean) => ({
    id: "call_h",
    name: "hand_off",
    form: "handoff",
    input: { to: "Ana", text: "Hi" },
    card: { as: "message", to: "to", body: "text", sentBy: "to", waitsForReply },
  });

  it.each<[string, boolean, object, Tool]>([
    ["sent on a card that waits: the reply is awaited", true, { sent: "Hi!" }, { status: "suspended", awaits: { form: "reply" }, input: { to: "Ana", text: "Hi", sent: "Hi!" } }],
    ["sent with no reply needed", true, { sent: "Hi!", reply: null }, { status: "completed", output: { sent: "Hi!", reply: null } }],
    ["sent on a card that does not wait", false, { sent: "Hi!" }, { status: "completed", output: { sent: "Hi!", reply: null } }],
  ])("%s", async (_name, waits, answer, expected) => {
    const { tool, suspended } = setup();
    const { output } = await suspended(handoff(waits));
    expect((await output(JSON.stringify(answer))).status).toBe(200);
    expect(await tool("job_c", "call_h")).toMatchObject({ ...expected, card: { as: "message" } });
  });

  it("the reply completes the handoff with the files; a later time-out finds nothing waiting", async () => {
    const { post, tool, suspended } = setup();
    const { output, token } = await suspended(handoff(true));
    await (await output(JSON.stringify({ sent: "Hi!" }))).text();
    const files = [{ url: "http://127.0.0.1/files/f/shot.png", name: "shot.png", size: 3, mimeType: "image/png" }];
    const reply = await post("/v1/responses", token, { stream: true, previous_response_id: "resp_1", input: [{ type: "function_call_output", call_id: "call_h", output: JSON.stringify({ reply: "Sure", files }) }] });
    expect(reply.status).toBe(200);
    await reply.text();
    expect(await tool("job_c", "call_h")).toMatchObject({ status: "completed", output: { sent: "Hi!", reply: "Sure", files } });
    expect((await post("/__test/handoff-timeout", null, { callId: "call_h" })).status).toBe(404);
  });

  it("a time-out completes a waiting handoff with what was sent", async () => {
    const { post, tool, suspended } = setup();
    const { output } = await suspended(handoff(true));
    await (await output(JSON.stringify({ sent: "Hi!" }))).text();
    expect((await post("/__test/handoff-timeout", null, { callId: "call_h" })).status).toBe(200);
    expect(await tool("job_c", "call_h")).toMatchObject({ status: "completed", output: { sent: "Hi!", reply: null, timed_out: true } });
  });

  it("answers complete a question, and an answer that is not JSON is refused", async () => {
    const { tool, suspended } = setup();
    const { output } = await suspended({ id: "call_q", name: "ask", form: "question", card: { as: "question" }, input: { questions: [] } });
    expect((await output("not json")).status).toBe(400);
    expect((await output(JSON.stringify({ answers: { "Which?": "A" } }))).status).toBe(200);
    expect(await tool("job_c", "call_q")).toMatchObject({ status: "completed", output: { answers: { "Which?": "A" } } });
  });
});
