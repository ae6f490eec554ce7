// The hook against dev-service run in this process: the real turn engine answers every request.
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createApp } from "../../dev-service/app.ts";
import type { LoggedRequest } from "../../dev-service/testControls.ts";
import { messageText } from "../conversationModel/records";
import { setServerBase, setSessionToken } from "../lib/server";
import { useTovrelChat } from "./useTovrelChat";

const BASE = "http://127.0.0.1:8787";
let call: (path: string, init?: RequestInit) => Promise<Response>;
let token: string;

beforeEach(async () => {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  call = async (path, init) => app.fetch(new Request(`${BASE}${path}`, init));
  vi.stubGlobal("fetch", (input: RequestInfo | URL, init?: RequestInit) => app.fetch(new Request(input, init)));
  token = ((await (await call("/__test/token", { method: "POST", body: "{}" })).json()) as { token: string }).token;
  setServerBase(BASE);
  setSessionToken(token);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const script = async (body: unknown) => expect((await call("/__test/agent", { method: "POST", body: JSON.stringify(body) })).ok).toBe(true);
const requests = async () => (await (await call("/__test/requests")).json()) as LoggedRequest[];
const inspect = async (jobId: string) => (await (await call(`/__test/jobs/${jobId}`)).json()) as { messages: { role: string; queued?: string; parts: { text?: string; tool?: { id: string; status: string; deadlineAt?: string } }[] }[] };

function mountChat(onJobIdCreated = vi.fn()) {
  return renderHook(() => useTovrelChat({ scene: "scn_launch", onJobIdCreated }));
}

describe("the queue during a turn", () => {
  it("shows a queued message at once, confirms it, and turns it into a delivered message when the agent reads it", async () => {
    await script({ turns: [{ jobId: "job_q", steps: [{ text: "Working. " }, { pause: 400 }, { read: true }, { text: "Read it." }] }] });
    const { result } = mountChat();
    act(() => void result.current.send("start"));
    await waitFor(() => expect(result.current.messages.at(-1)?.parts).toEqual([{ type: "text", text: "Working. " }]));

    let queued!: Promise<void>;
    act(() => void (queued = result.current.enqueue("also this")));
    expect(result.current.queued).toEqual([{ id: expect.stringMatching(/^[0-9a-z]{9}$/) as unknown, content: "also this" }]);
    await act(() => queued);
    expect(result.current.queued).toEqual([{ id: expect.stringMatching(/^msg_/) as unknown, content: "also this" }]);

    await waitFor(() => expect(result.current.isStreaming).toBe(false));
    expect(result.current.queued).toEqual([]);
    expect(result.current.messages.map((m) => [m.role, messageText(m)])).toEqual([
      ["user", "start"],
      ["assistant", "Working. "],
      ["user", "also this"],
      ["assistant", "Read it."],
    ]);
    const posted = (await requests()).find((r) => r.path === "/v2/messages");
    expect(posted).toMatchObject({ body: { job_id: "job_q", content: "also this" }, contentType: "application/json", timezone: expect.any(String) as unknown });
  });

  it("holds, reschedules and withdraws a queued message", async () => {
    await script({ turns: [{ jobId: "job_h", steps: [{ pause: 600 }] }], hold: { at: "1h", says: "after lunch" } });
    const { result } = mountChat();
    act(() => void result.current.send("start"));
    await waitFor(() => expect(result.current.isStreaming).toBe(true));
    await act(() => result.current.enqueue("later please"));
    const [row] = result.current.queued;
    expect(row).toMatchObject({ hold: "later", says: "after lunch" });

    await act(() => result.current.reschedule(row.id, "2030-05-06T07:08:09Z"));
    expect(result.current.queued[0].at).toBe("2030-05-06T07:08:09.000Z");
    await act(() => result.current.unqueue(row.id));
    expect(result.current.queued).toEqual([]);
    expect((await inspect("job_h")).messages.some((m) => m.queued)).toBe(false);

    await act(() => result.current.unqueue("msg_unknown"));
    expect(result.current.error).toBe("queued message not found");
  });
});

describe("posts, plans, waits and stop", () => {
  it("posts into a new job without a turn and learns the job from the answer", async () => {
    const onJobIdCreated = vi.fn();
    const { result } = mountChat(onJobIdCreated);
    await act(() => result.current.post("for the record"));
    expect(onJobIdCreated).toHaveBeenCalledWith(expect.stringMatching(/^job_/));
    expect(result.current.replyMode).toBe("mentions");
    await waitFor(() => expect(result.current.messages.map(messageText)).toEqual(["for the record"]));
    expect((await requests()).filter((r) => r.path === "/v1/responses")).toEqual([]);
  });

  it("cancels a plan, ends and moves a wait, and shows a refused control's text", async () => {
    await script({ turns: [{ jobId: "job_p", steps: [{ tool: { id: "plan_1", name: "run_program", status: "running" } }, { tool: { id: "wait_1", name: "wait", status: "running" } }] }] });
    const { result } = mountChat();
    // Running calls keep the job live, so the hook goes on following it while the controls act.
    act(() => void result.current.send("plan it"));
    const tool = (id: string) => result.current.messages.flatMap((m) => m.parts).find((p) => p.type === "tool" && p.tool.id === id);
    await waitFor(() => expect(tool("wait_1")).toBeDefined());
    await act(() => result.current.cancelPlan("plan_1"));
    expect(tool("plan_1")).toMatchObject({ tool: { status: "failed", error: "Cancelled by you." } });
    await act(() => result.current.moveWait("wait_1", "1h"));
    await waitFor(async () => expect(Date.parse((await inspect("job_p")).messages[1].parts[1].tool!.deadlineAt!)).toBeGreaterThan(Date.now() + 3_000_000));
    await act(() => result.current.waitNow("wait_1"));
    await waitFor(() => expect(tool("wait_1")).toMatchObject({ tool: { status: "completed" } }), { timeout: 5_000 });
    await waitFor(() => expect(result.current.isStreaming).toBe(false), { timeout: 5_000 });
    await act(() => result.current.waitNow("wait_none"));
    expect(result.current.error).toBe("wait not found");
    const controls = (await requests()).filter((r) => r.path.startsWith("/v2/plans") || r.path.startsWith("/v2/waits"));
    expect(controls.map((r) => [r.path, r.contentType, r.body])).toEqual([
      ["/v2/plans/plan_1/cancel", "application/json", null],
      ["/v2/waits/wait_1/reschedule", "application/json", { at: "1h" }],
      ["/v2/waits/wait_1/now", "application/json", null],
      ["/v2/waits/wait_none/now", "application/json", null],
    ]);
  }, 15_000);

  it("stops a running turn on the service", async () => {
    await script({ turns: [{ jobId: "job_s", responseId: "resp_stop", steps: [{ text: "Starting" }, { pause: 5_000 }, { text: "never" }] }] });
    const { result } = mountChat();
    act(() => void result.current.send("go"));
    await waitFor(() => expect(messageText(result.current.messages.at(-1)!)).toBe("Starting"));
    await act(() => result.current.stop());
    expect(result.current.isStreaming).toBe(false);
    const cancel = (await requests()).filter((r) => r.path === "/v1/responses/resp_stop/cancel");
    expect(cancel).toHaveLength(1);
    expect(cancel[0].authorization).toBe(`Bearer ${token}`);
    const turn = ((await (await call("/__test/jobs/job_s")).json()) as { turns: { ended: boolean; events: { data: string }[] }[] }).turns[0];
    expect(turn.ended).toBe(true);
    expect(turn.events.at(-1)?.data).toBe('{"finish_reason":"cancelled"}');
    expect(result.current.error).toBeNull();
  });
});
