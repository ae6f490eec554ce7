import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatMessage, JobSnapshot, ToolCall } from "../conversationModel/records";
import { useTovrelChat, type ChatOptions } from "./useTovrelChat";

// A fake service: each request is logged with the fake clock's time and answered by the first
// route that matches, in the order the test lists them.
type Logged = { method: string; path: string; query: URLSearchParams; body: unknown; headers: Record<string, string>; at: number };
type Route = (req: Logged) => Response | Promise<Response> | undefined;

function fakeService(routes: Route[]) {
  const log: Logged[] = [];
  const fetch = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = new URL(input instanceof Request ? input.url : input);
    const req: Logged = {
      method: init.method ?? "GET",
      path: url.pathname,
      query: url.searchParams,
      body: typeof init.body === "string" ? JSON.parse(init.body) : undefined,
      headers: Object.fromEntries(Object.entries((init.headers ?? {}) as Record<string, string>).map(([k, v]) => [k.toLowerCase(), v])),
      at: Date.now(),
    };
    log.push(req);
    for (const route of routes) {
      const answer = route(req);
      if (answer) return answer;
    }
    throw new Error(`no route for ${req.method} ${req.path}`);
  });
  vi.stubGlobal("fetch", fetch);
  return { log, fetch, of: (method: string, path: string) => log.filter((r) => r.method === method && r.path === path) };
}

const encoder = new TextEncoder();
const frame = (name: string | null, data: unknown) => `${name ? `event: ${name}\n` : ""}data: ${typeof data === "string" ? data : JSON.stringify(data)}\n\n`;

/** An event-stream answer; `closeAfter` holds the body open that long (fake clock) before it ends. */
function sse(text: string, { closeAfter = 0, headers = {} }: { closeAfter?: number; headers?: Record<string, string> } = {}): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      controller.enqueue(encoder.encode(text));
      if (closeAfter) setTimeout(() => controller.close(), closeAfter);
      else controller.close();
    },
  });
  return new Response(body, { headers: { "Content-Type": "text/event-stream", ...headers } });
}

const json = (body: unknown, status = 200, headers: Record<string, string> = {}) =>
  new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json", ...headers } });

function snapshot(change: Partial<JobSnapshot> = {}): JobSnapshot {
  return { messages: [], stateHash: "h0", activeResponseId: null, resumeResponseId: null, agent_id: null, reply_mode: null, eventSeq: 0, status: "idle", ...change };
}

/** Answers GET /v2/jobs/{id} with each of `answers` in turn, repeating the last. */
function snapshots(...answers: (JobSnapshot | number)[]): Route {
  let at = 0;
  return (req) => {
    if (req.method !== "GET" || !req.path.startsWith("/v2/jobs/")) return undefined;
    const answer = answers[Math.min(at++, answers.length - 1)];
    return typeof answer === "number" ? json({ error: `status ${answer}` }, answer) : json(answer);
  };
}

const base: ChatOptions = { baseUrl: "https://svc.test", authToken: "tok" };

function mount(options: Partial<ChatOptions>) {
  return renderHook((props: ChatOptions) => useTovrelChat(props), { initialProps: { ...base, ...options } });
}

const gaps = (times: number[]) => times.slice(1).map((t, i) => t - times[i]);

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-03-01T10:00:00Z") });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("following a job", () => {
  it("backs off 1, 2, 4, 8 and 15 seconds over failing snapshots and shows that it is catching up", async () => {
    const service = fakeService([snapshots(503, 503, 503, 503, 503, 503, snapshot({ messages: [{ id: "m", role: "user", parts: [] }] }))]);
    const { result } = mount({ jobId: "job_1" });
    expect(result.current.isLoading).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(result.current.reconnecting).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(gaps(service.of("GET", "/v2/jobs/job_1").map((r) => r.at))).toEqual([1_000, 2_000, 4_000, 8_000, 15_000, 15_000]);
    expect(result.current).toMatchObject({ reconnecting: false, isLoading: false, isStreaming: false });
    expect(result.current.messages).toHaveLength(1);
  });

  it("stops at a snapshot refused below 500 and clears loading", async () => {
    const service = fakeService([snapshots(404)]);
    const { result } = mount({ jobId: "job_gone" });
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(service.of("GET", "/v2/jobs/job_gone")).toHaveLength(1);
    expect(result.current).toMatchObject({ isLoading: false, reconnecting: false, error: null });
    expect(console.warn).toHaveBeenCalledWith("[useTovrelChat] follow stopped:", expect.objectContaining({ status: 404 }));
  });

  it("re-attaches after the snapshot's sequence: a short failed re-attach waits a second, a long one is followed at once, two quick terminal ones in a row wait", async () => {
    const live = (seq: number) => snapshot({ activeResponseId: "resp/1", status: "running", eventSeq: seq, stateHash: `h${seq}` });
    const reattaches = [
      { text: frame(null, { choices: [{ delta: { content: "a" } }] }), closeAfter: 300 },
      { text: "", closeAfter: 5_000 },
      { text: frame(null, "[DONE]"), closeAfter: 0 },
      { text: frame(null, "[DONE]"), closeAfter: 0 },
    ];
    let n = 0;
    const service = fakeService([
      snapshots(live(4), live(5), live(6), live(7), snapshot({ eventSeq: 8 })),
      (req) => (req.path.startsWith("/v1/responses/") ? sse(reattaches[n].text, { closeAfter: reattaches[n++].closeAfter }) : undefined),
    ]);
    mount({ jobId: "job_1" });
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    const snaps = service.of("GET", "/v2/jobs/job_1").map((r) => r.at - Date.parse("2026-03-01T10:00:00Z"));
    expect(snaps).toEqual([0, 1_300, 6_300, 6_300, 7_300]);
    const attached = service.log.filter((r) => r.path.startsWith("/v1/responses/"));
    expect(attached.map((r) => r.path)).toEqual(Array(4).fill("/v1/responses/resp%2F1"));
    expect(attached.map((r) => [r.query.get("stream"), r.query.get("stream_detail"), r.query.get("after_seq")])).toEqual([
      ["true", "verbose", "4"],
      ["true", "verbose", "5"],
      ["true", "verbose", "6"],
      ["true", "verbose", "7"],
    ]);
  });
});

describe("what stays the same object", () => {
  it("keeps the messages a new snapshot did not change, a call shown running included", async () => {
    const suspended: ToolCall = { id: "c_here", name: "host_exec", input: {}, status: "suspended", target: "client", awaits: { form: "result" }, targetAssetId: "host_me" };
    const first: ChatMessage[] = [
      { id: "u1", role: "user", parts: [{ type: "text", text: "run it" }] },
      { id: "a1", role: "assistant", parts: [{ type: "tool", tool: suspended }] },
      { id: "a2", role: "assistant", parts: [{ type: "text", text: "one" }] },
    ];
    const second = structuredClone(first);
    second[2].parts = [{ type: "text", text: "two" }];
    fakeService([snapshots(snapshot({ messages: first, stateHash: "h1" }), snapshot({ messages: second, stateHash: "h2" }))]);
    // The call stays handled by this page, so the view keeps rewriting it as running.
    const onClientTool = vi.fn(() => new Promise<never>(() => undefined));
    const { result } = mount({ jobId: "job_1", onClientTool, clientToolTargetId: "host_me", clientToolNames: ["host_exec"] });
    await act(() => vi.advanceTimersByTimeAsync(100));
    const before = result.current.messages;
    expect(before[1].parts[0]).toMatchObject({ tool: { status: "running" } });

    act(() => result.current.refresh());
    await act(() => vi.advanceTimersByTimeAsync(100));
    const after = result.current.messages;
    expect(after[2].parts).toEqual([{ type: "text", text: "two" }]);
    expect(after[0]).toBe(before[0]);
    expect(after[1]).toBe(before[1]);
  });
});

describe("a turn that settles", () => {
  it("gives the service's ids to the sent message and its answer, which keep the rows and parts they were drawn with", async () => {
    const streamed = frame(null, { choices: [{ delta: { content: "Hello" } }] }) + frame("tovrel.done", {});
    const settled: ChatMessage[] = [
      { id: "u_srv", role: "user", parts: [{ type: "text", text: "hi" }] },
      { id: "a_srv", role: "assistant", parts: [{ type: "text", text: "Hello" }] },
    ];
    fakeService([
      (req) => (req.method === "POST" ? sse(streamed, { closeAfter: 1_000, headers: { "X-Tovrel-Job-Id": "job_new" } }) : undefined),
      snapshots(snapshot({ messages: settled, stateHash: "h1" })),
    ]);
    const { result } = mount({ scene: "scn_1" });
    act(() => void result.current.send("hi"));
    await act(() => vi.advanceTimersByTimeAsync(100));
    const [sent, answer] = result.current.messages;
    expect(answer.parts).toEqual([{ type: "text", text: "Hello" }]);

    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(result.current.messages.map((m) => m.id)).toEqual(["u_srv", "a_srv"]);
    expect(Object.fromEntries(result.current.rowKeys)).toEqual({ u_srv: sent.id, a_srv: answer.id });
    expect(result.current.messages[1].parts[0]).toBe(answer.parts[0]);
  });

  // A re-attach writes into the last answer shown, so its fixed id makes a row of its own only
  // while no answer is shown: here the snapshot moves on to a new turn without the old one.
  it("a job re-attached twice: the re-attach row goes to each answer in turn, never to two at once", async () => {
    const text = (id: string, role: "user" | "assistant", said: string): ChatMessage => ({ id, role, parts: [{ type: "text", text: said }] });
    const [u1, a1, u2, a2] = [text("u1", "user", "go"), text("a1", "assistant", "one"), text("u2", "user", "again"), text("a2", "assistant", "two")];
    const live = (seq: number, messages: ChatMessage[]) => snapshot({ messages, activeResponseId: "resp_1", status: "running", eventSeq: seq, stateHash: `h${seq}` });
    const streamed = [frame(null, { choices: [{ delta: { content: "one" } }] }), "", frame(null, { choices: [{ delta: { content: "two" } }] })];
    let n = 0;
    fakeService([
      snapshots(live(1, [u1]), live(2, [u1, a1]), live(3, [u2]), snapshot({ messages: [u1, a1, u2, a2], stateHash: "h4", eventSeq: 4 })),
      (req) => (req.path.startsWith("/v1/responses/") ? sse(streamed[n++], { closeAfter: 300 }) : undefined),
    ]);
    const { result } = mount({ jobId: "job_1" });
    const ids = () => result.current.messages.map((m) => m.id);
    const keys = () => ["a1", "a2"].map((id) => result.current.rowKeys.get(id));

    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(ids()).toEqual(["u1", "live-reattach"]);
    await act(() => vi.advanceTimersByTimeAsync(1_300));
    expect([ids(), keys()]).toEqual([["u1", "a1"], ["live-reattach", undefined]]);
    await act(() => vi.advanceTimersByTimeAsync(1_300));
    expect(ids()).toEqual(["u2", "live-reattach"]);
    await act(() => vi.advanceTimersByTimeAsync(1_300));
    expect([ids(), keys()]).toEqual([["u1", "a1", "u2", "a2"], [undefined, "live-reattach"]]);
  });
});

describe("turn requests", () => {
  it("starts a job in a scene: scene_id, the zone header, one onJobIdCreated, a JSON answer discarded and the job followed", async () => {
    const onJobIdCreated = vi.fn();
    const service = fakeService([
      (req) => (req.method === "POST" && req.path === "/v1/responses" ? json({ id: "resp_1" }, 200, { "X-Tovrel-Job-Id": "job_new" }) : undefined),
      snapshots(snapshot({ messages: [{ id: "srv", role: "user", parts: [{ type: "text", text: "hello" }] }], stateHash: "h1" })),
    ]);
    const { result } = mount({ scene: "scn_1", onJobIdCreated, programMode: "program" });
    let accepted: boolean | undefined;
    await act(async () => {
      accepted = await result.current.send("hello", { mentions: ["@ada"], assetsSelectionExplicit: true });
    });
    expect(accepted).toBe(true);
    const [post] = service.of("POST", "/v1/responses");
    expect(post.query.get("stream_detail")).toBe("verbose");
    expect(post.body).toEqual({ stream: true, input: "hello", scene_id: "scn_1", program_mode: "program", mentions: ["@ada"], selected_asset_ids: [] });
    expect(post.headers).toMatchObject({ authorization: "Bearer tok", "content-type": "application/json", "x-tovrel-timezone": expect.any(String) as unknown });
    expect(onJobIdCreated.mock.calls).toEqual([["job_new"]]);
    expect(service.of("GET", "/v2/jobs/job_new")).toHaveLength(1);
    expect(result.current.messages.map((m) => m.id)).toEqual(["srv"]);

    await act(() => result.current.send("again").then(() => undefined));
    expect(service.of("POST", "/v1/responses")[1].body).toMatchObject({ job_id: "job_new", program_mode: "program" });
    expect(service.of("POST", "/v1/responses")[1].body).not.toHaveProperty("scene_id");
    expect(onJobIdCreated).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["a stream without a terminal frame and no job", () => sse(frame(null, { choices: [{ delta: { content: "par" } }] })), "Stream closed before the turn finished", null],
    ["a failed turn", () => sse(frame("response.failed", { error: { message: "Out of credits", type: "billing" } })), "Out of credits", "billing"],
    ["a refused request", () => json({ error: { message: "Slow down", type: "rate_limit" } }, 429), "Slow down", "rate_limit"],
  ])("shows %s", async (_name, answer, error, errorType) => {
    fakeService([(req) => (req.method === "POST" ? answer() : undefined)]);
    const { result } = mount({ scene: "scn_1" });
    await act(() => result.current.send("hi").then(() => undefined));
    expect(result.current).toMatchObject({ error, errorType, isStreaming: false });
  });

  it("keeps the scene rule and the resume rules as the texts it shows", async () => {
    const service = fakeService([]);
    const { result } = mount({});
    await act(() => result.current.send("hi").then(() => undefined));
    expect(result.current.error).toBe("ChatSurface: `scene` is required when starting a new conversation");
    await act(() => result.current.reject("c1"));
    expect(result.current.error).toBe("useTovrelChat: cannot resume — no response_id captured yet (send a message first)");
    expect(service.log).toEqual([]);
  });

  it("shows a 409 on a new message in a known job, then follows the job", async () => {
    const service = fakeService([
      (req) => (req.method === "POST" ? json({ error: "A turn is already running" }, 409) : undefined),
      snapshots(snapshot({ activeResponseId: null })),
    ]);
    const { result } = mount({ jobId: "job_1", initialSnapshot: snapshot() });
    let accepted: boolean | undefined;
    await act(async () => {
      accepted = await result.current.send("more");
    });
    expect(accepted).toBe(false);
    expect(result.current.error).toBe("A turn is already running");
    expect(service.of("POST", "/v1/responses")).toHaveLength(1);
    expect(service.of("GET", "/v2/jobs/job_1").length).toBeGreaterThanOrEqual(1);
  });

  it("retries a tool output refused with 409 after 300, 600, 900 and 1,200 ms", async () => {
    let refusals = 4;
    const service = fakeService([
      (req) => (req.method === "POST" && req.path === "/v1/responses" ? (refusals-- > 0 ? json({ error: "settling" }, 409) : sse(frame("tovrel.done", { finish_reason: "stop" }))) : undefined),
      snapshots(snapshot()),
    ]);
    const call: ToolCall = { id: "c1", name: "ask", input: {}, status: "suspended", target: "approval", awaits: { form: "result" } };
    const messages: ChatMessage[] = [{ id: "a", role: "assistant", parts: [{ type: "tool", tool: call }] }];
    const { result } = mount({ jobId: "job_1", initialSnapshot: snapshot({ messages, resumeResponseId: "resp_9" }) });
    await act(async () => {
      const done = result.current.approve("c1", { result: { picked: 2 } });
      await vi.advanceTimersByTimeAsync(5_000);
      await done;
    });
    const posts = service.of("POST", "/v1/responses");
    expect(gaps(posts.map((p) => p.at))).toEqual([300, 600, 900, 1_200]);
    expect(posts[4].body).toMatchObject({ previous_response_id: "resp_9", input: [{ type: "function_call_output", call_id: "c1", output: '{"picked":2}' }] });
    expect(result.current.error).toBeNull();
  });

  it("declines with user_declined, and approves on the approval address with edited arguments", async () => {
    const service = fakeService([(req) => (req.method === "POST" ? sse(frame("tovrel.done", {})) : undefined), snapshots(snapshot())]);
    const pay: ToolCall = { id: "pay/1", name: "pay", input: { amount: 1 }, status: "suspended" };
    const { result } = mount({ jobId: "job_1", initialSnapshot: snapshot({ messages: [{ id: "a", role: "assistant", parts: [{ type: "tool", tool: pay }] }], resumeResponseId: "resp_2" }), localHarness: null });
    await act(() => result.current.reject("pay/1"));
    expect(service.of("POST", "/v1/responses")[0].body).toMatchObject({ input: [{ type: "function_call_output", call_id: "pay/1", output: "user_declined" }] });
    await act(() => result.current.approve("pay/1", { overrideArgs: { amount: 2 }, always: true }));
    const [approval] = service.of("POST", "/v1/responses/resp_2/approve_tool");
    expect(approval.body).toEqual({ tool_call_id: "pay/1", override_args: { amount: 2 }, always: true, stream: true });
  });

  it.each([
    ["approval", (chat: ReturnType<typeof useTovrelChat>) => chat.approve("pay/1", { overrideArgs: { amount: 2 } })],
    ["refusal", (chat: ReturnType<typeof useTovrelChat>) => chat.reject("pay/1")],
    ["answer", (chat: ReturnType<typeof useTovrelChat>) => chat.answer("pay/1", { reply: "yes" })],
  ])("puts the call back as it was when the service refuses its %s", async (_, decide) => {
    fakeService([(req) => (req.method === "POST" ? json({ error: "down" }, 500) : undefined), snapshots(503)]);
    const pay: ToolCall = { id: "pay/1", name: "pay", input: { amount: 1 }, status: "suspended", awaits: { form: "result" } };
    const messages: ChatMessage[] = [{ id: "a", role: "assistant", parts: [{ type: "tool", tool: pay }] }];
    const { result } = mount({ jobId: "job_1", initialSnapshot: snapshot({ messages, resumeResponseId: "resp_2" }), localHarness: null });
    await act(() => decide(result.current));
    expect(result.current.messages[0].parts[0]).toEqual({ type: "tool", tool: pay });
    expect(result.current.error).not.toBeNull();
  });

  it("stop without a known response id asks the job once and sends no cancel", async () => {
    const service = fakeService([snapshots(snapshot())]);
    const { result } = mount({ jobId: "job_1", initialSnapshot: snapshot() });
    await act(() => vi.advanceTimersByTimeAsync(10));
    const before = service.of("GET", "/v2/jobs/job_1").length;
    await act(() => result.current.stop());
    expect(service.of("GET", "/v2/jobs/job_1")).toHaveLength(before + 1);
    expect(service.log.filter((r) => r.path.endsWith("/cancel"))).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith("[useTovrelChat] stop: no response id to cancel — the turn may still be running");
  });
});

describe("calls for this computer", () => {
  const harness = { kind: "workstation" as const, targetId: "host_me", platform: "linux", name: "box", hostname: "box", osVersion: "1", workdir: "/home/u" };
  const calls: [string, string, string?][] = [
    ["c_any", "host_read_file"],
    ["c_mine", "host_list_dir", "host_me"],
    ["c_other", "host_read_file", "host_other"],
    ["c_unknown", "browser_click"],
  ];

  // The turn suspends the calls; the snapshot after the stream shows them still suspended, as the
  // service keeps them until their outputs arrive.
  function clientService() {
    const stream =
      frame("response.created", { response: { id: "resp_own" } }) +
      calls.map(([id, name, target]) => frame("tovrel.tool_suspended", { id, name, input: { path: "~/a" }, target: "client", awaits: { form: "result" }, ...(target ? { target_asset_id: target } : {}) })).join("") +
      frame("tovrel.done", { finish_reason: "suspended" });
    const tools = calls.map(([id, name, target]): ToolCall => ({ id, name, input: {}, status: "suspended", target: "client", awaits: { form: "result" }, ...(target ? { targetAssetId: target } : {}) }));
    const messages: ChatMessage[] = [{ id: "srv", role: "assistant", parts: tools.map((tool) => ({ type: "tool", tool })) }];
    let posts = 0;
    return fakeService([
      (req) =>
        req.method === "POST" && req.path === "/v1/responses"
          ? posts++ === 0
            ? sse(stream, { closeAfter: 2_000, headers: { "X-Tovrel-Job-Id": "job_c" } })
            : sse(frame("tovrel.done", { finish_reason: "stop" }))
          : undefined,
      snapshots(snapshot({ messages, resumeResponseId: "resp_own", stateHash: "same" })),
    ]);
  }

  it("runs eligible calls once, after the stream that suspended them ended, and posts their results", async () => {
    const service = clientService();
    const onClientTool = vi.fn((call: ToolCall) => Promise.resolve(call.name === "host_list_dir" ? { error: "cannot list" } : { output: { content: "hi" } }));
    const { result } = mount({ scene: "scn_1", onClientTool, localHarness: harness, clientToolTargetId: "host_me", clientToolNames: ["host_read_file", "host_list_dir"] });

    act(() => void result.current.send("read"));
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(onClientTool).not.toHaveBeenCalled();
    expect(result.current.messages.flatMap((m) => m.parts).filter((p) => p.type === "tool").map((p) => p.type === "tool" && [p.tool.id, p.tool.status])).toEqual([
      ["c_any", "running"],
      ["c_mine", "running"],
      ["c_other", "suspended"],
      ["c_unknown", "suspended"],
    ]);
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(onClientTool.mock.calls.map(([call]) => call.id).sort()).toEqual(["c_any", "c_mine"]);

    const outputs = service.of("POST", "/v1/responses").slice(1).map((r) => r.body as Record<string, unknown>);
    expect(outputs).toHaveLength(2);
    expect(outputs).toEqual(
      expect.arrayContaining([
        expect.objectContaining({ previous_response_id: "resp_own", job_id: "job_c", local_harness: harness, input: [{ type: "function_call_output", call_id: "c_any", output: '{"content":"hi"}' }] }),
        expect.objectContaining({ input: [{ type: "function_call_output", call_id: "c_mine", output: "cannot list" }] }),
      ]),
    );
    // A host failure shows the call declined until the service's own events say otherwise.
    const shown = result.current.messages.flatMap((m) => m.parts).find((p) => p.type === "tool" && p.tool.id === "c_mine");
    expect(shown).toMatchObject({ tool: { status: "rejected" } });
    // Later snapshots that still show the calls suspended do not run them again.
    act(() => result.current.refresh());
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(onClientTool).toHaveBeenCalledTimes(2);
  });

  it("leaves a call that names no computer to the page whose request started its turn", async () => {
    const call = (id: string, targetAssetId?: string): ToolCall => ({ id, name: "host_exec", input: {}, status: "suspended", target: "client", awaits: { form: "result" }, ...(targetAssetId ? { targetAssetId } : {}) });
    const snap = snapshot({ messages: [{ id: "a", role: "assistant", parts: [{ type: "tool", tool: call("c_free") }, { type: "tool", tool: call("c_here", "host_me") }] }], resumeResponseId: "resp_elsewhere" });
    fakeService([(req) => (req.method === "POST" ? sse(frame("tovrel.done", {})) : undefined), snapshots(snap)]);
    const onClientTool = vi.fn((_call: ToolCall) => Promise.resolve({ output: null }));
    mount({ jobId: "job_1", initialSnapshot: snap, onClientTool, clientToolTargetId: "host_me", clientToolNames: ["host_exec"] });
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(onClientTool.mock.calls.map(([c]) => c.id)).toEqual(["c_here"]);
  });
});
