import { afterEach, describe, expect, it, vi } from "vitest";
import type { TurnEvent } from "./records";
import { MAX_FRAME_CHARS, readTurnStream, withStallWatchdog } from "./turnStream";

const encoder = new TextEncoder();

function streamOf(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  let at = 0;
  return new ReadableStream({
    pull(controller) {
      if (at < chunks.length) controller.enqueue(chunks[at++]);
      else controller.close();
    },
  });
}

async function read(chunks: Uint8Array[]) {
  const events: TurnEvent[] = [];
  const { terminal } = await readTurnStream(streamOf(chunks), (event) => events.push(event));
  return { events, terminal };
}

type Case = { name: string; text: string; events: TurnEvent[]; terminal: boolean };

const cases: Case[] = [
  {
    name: "response id, text deltas and completion",
    text: 'event: response.created\ndata: {"response":{"id":"resp_1"}}\n\nevent: response.output_text.delta\ndata: {"delta":"Hé","accumulated_length":2}\n\nevent: response.output_text.delta\ndata: {"delta":"llo ✓"}\n\nevent: response.completed\ndata: {}\n\n',
    events: [
      { type: "response_id", id: "resp_1" },
      { type: "text", delta: "Hé" },
      { type: "text", delta: "llo ✓" },
    ],
    terminal: true,
  },
  {
    name: "two data lines join with one line feed; the last event line wins",
    text: 'event: tovrel.nothing\nevent: tovrel.reasoning\ndata: {"delta":\ndata: "a\\nb"}\n\n',
    events: [{ type: "reasoning", delta: "a\nb" }],
    terminal: false,
  },
  {
    name: "an event line without its space is not one: unnamed data counts only as [DONE] or chat-completions JSON",
    text: 'event:response.completed\ndata: {"choices":[{"delta":{"content":"cc"}}]}\n\nevent:tovrel.done\ndata: {"finish_reason":"stop"}\n\n',
    events: [{ type: "text", delta: "cc" }],
    terminal: false,
  },
  {
    name: "[DONE] counts only as a frame's whole data",
    text: "data: [DONE] \n\ndata: x\ndata: [DONE]\n\ndata: [DONE]\n\n",
    events: [],
    terminal: true,
  },
  {
    name: "a cut after the [DONE] line but before its blank line is not terminal",
    text: "data: [DONE]\n",
    events: [],
    terminal: false,
  },
  {
    name: "a carriage return never ends a line or a frame",
    text: 'event: tovrel.done\r\ndata: {"finish_reason":"stop"}\r\n\r\ndata: [DONE]\r\n\r\n',
    events: [],
    terminal: false,
  },
  {
    name: "terminal frames with empty data are skipped",
    text: "event: response.completed\ndata: \n\nevent: tovrel.done\n\n",
    events: [],
    terminal: false,
  },
  {
    name: "response.failed: error, then response.error, then the default; data that is not JSON still ends the turn",
    text:
      'event: response.failed\ndata: {"error":{"message":"No credits","type":"billing"}}\n\n' +
      'event: response.failed\ndata: {"error":{"message":""},"response":{"error":{"message":"Inner","type":"x"}}}\n\n' +
      "event: response.failed\ndata: not json\n\n",
    events: [
      { type: "error", message: "No credits", errorType: "billing" },
      { type: "error", message: "Inner", errorType: "x" },
      { type: "error", message: "Request failed" },
    ],
    terminal: true,
  },
  {
    name: "response. and tovrel. names never fall through, even with chat-completions or [DONE] data",
    text:
      'event: response.in_progress\ndata: {"choices":[{"delta":{"content":"no"}}]}\n\n' +
      "event: tovrel.heartbeat\ndata: [DONE]\n\n" +
      'event: response.output_text.delta\ndata: {"delta":""}\n\n' +
      "event: tovrel.reasoning\ndata: not json\n\n" +
      'event: other\ndata: {"choices":[{"delta":{"content":"yes"}}]}\n\n',
    events: [{ type: "text", delta: "yes" }],
    terminal: false,
  },
  {
    name: "tool events: start with input, completion without input, preview from the output's metadata, failure",
    text:
      'event: tovrel.tool_started\ndata: {"id":"c1","name":"search","icon":"magnifier","parent_id":"p1","duration_ms":"12","card":[1]}\n\n' +
      'event: tovrel.tool_completed\ndata: {"id":"c1","output":{"metadata":{"preview":{"type":"doc"}}},"duration_ms":40,"deadline_at":"2026-01-01T00:00:00Z"}\n\n' +
      'event: tovrel.tool_failed\ndata: {"id":"c2","name":"send","error":"boom","title":"Send","messages":[{"a":1}],"effect":7}\n\n',
    events: [
      { type: "tool", tool: { id: "c1", name: "search", status: "running", input: {}, icon: "magnifier", parentId: "p1" } },
      {
        type: "tool",
        tool: { id: "c1", name: "", status: "completed", output: { metadata: { preview: { type: "doc" } } }, durationMs: 40, deadlineAt: "2026-01-01T00:00:00Z", preview: { type: "doc" } },
      },
      { type: "tool", tool: { id: "c2", name: "send", status: "failed", error: "boom", title: "Send", messages: [{ a: 1 }] } },
    ],
    terminal: false,
  },
  {
    name: "suspended: approval when the target is absent, other waits kept, awaits only with a text form, camel-case target first",
    text:
      'event: tovrel.tool_suspended\ndata: {"id":"s1","name":"pay","input":{"amount":3},"awaits":{"form":7}}\n\n' +
      'event: tovrel.tool_suspended\ndata: {"id":"s2","name":"host_exec","target":"client","awaits":{"form":"result"},"targetAssetId":"host_a","target_asset_id":"host_b","preview":{"kind":"x"}}\n\n' +
      'event: tovrel.tool_suspended\ndata: {"id":"s3","name":"host_exec","target":"client","target_asset_id":"host_b"}\n\n' +
      'event: tovrel.tool_suspended\ndata: {"id":"s4","name":"ask_user","target":"person"}\n\n' +
      'event: tovrel.tool_suspended\ndata: {"id":"s5","name":"await_event","target":"event","awaits":{"form":"event"}}\n\n' +
      'event: tovrel.tool_suspended\ndata: {"id":"s6","name":"pay","target":""}\n\n' +
      'event: tovrel.tool_suspended\ndata: {"id":"s7","name":"pay","target":3}\n\n',
    events: [
      { type: "tool", tool: { id: "s1", name: "pay", status: "suspended", input: { amount: 3 }, target: "approval" } },
      { type: "tool", tool: { id: "s2", name: "host_exec", status: "suspended", input: {}, target: "client", awaits: { form: "result" }, targetAssetId: "host_a", preview: { kind: "x" } } },
      { type: "tool", tool: { id: "s3", name: "host_exec", status: "suspended", input: {}, target: "client", targetAssetId: "host_b" } },
      { type: "tool", tool: { id: "s4", name: "ask_user", status: "suspended", input: {}, target: "person" } },
      { type: "tool", tool: { id: "s5", name: "await_event", status: "suspended", input: {}, target: "event", awaits: { form: "event" } } },
      { type: "tool", tool: { id: "s6", name: "pay", status: "suspended", input: {}, target: "approval" } },
      { type: "tool", tool: { id: "s7", name: "pay", status: "suspended", input: {}, target: "approval" } },
    ],
    terminal: false,
  },
  {
    name: "read keeps the text ids; done carries its reason and ends the turn",
    text: 'event: tovrel.read\ndata: {"ids":["q1",2,"q3"]}\n\nevent: tovrel.done\ndata: {"finish_reason":null}\n\n',
    events: [
      { type: "read", ids: ["q1", "q3"] },
      { type: "done", finishReason: null },
    ],
    terminal: true,
  },
  {
    name: "text after the last blank line is dropped",
    text: 'data: {"choices":[{"delta":{"content":"a"}}]}\n\ndata: {"choices":[{"delta":{"content":"b"}}]}\n',
    events: [{ type: "text", delta: "a" }],
    terminal: false,
  },
];

describe("readTurnStream", () => {
  it.each(cases)("$name (whole and split at every byte)", async ({ text, events, terminal }) => {
    const bytes = encoder.encode(text);
    expect(await read([bytes])).toEqual({ events, terminal });
    for (let cut = 1; cut < bytes.length; cut++) {
      const split = await read([bytes.slice(0, cut), bytes.slice(cut)]);
      expect(split, `split at byte ${cut}`).toEqual({ events, terminal });
    }
  });

  it("emits each event as soon as its frame is complete", async () => {
    const seen: TurnEvent[] = [];
    let push!: (chunk: Uint8Array) => void;
    const stream = new ReadableStream<Uint8Array>({ start: (c) => void (push = (chunk) => c.enqueue(chunk)) });
    void readTurnStream(stream, (event) => seen.push(event));
    push(encoder.encode('data: {"choices":[{"delta":{"content":"first"}}]}\n\n'));
    await vi.waitFor(() => expect(seen).toEqual([{ type: "text", delta: "first" }]));
  });

  it("skips a frame that outgrows the limit without its blank line, and reads the next one", async () => {
    const huge = "data: " + "x".repeat(MAX_FRAME_CHARS + 10);
    const chunks = [];
    for (let at = 0; at < huge.length; at += 1 << 20) chunks.push(encoder.encode(huge.slice(at, at + (1 << 20))));
    chunks.push(encoder.encode("\n\ndata: [DONE]\n\n"));
    expect(await read(chunks)).toEqual({ events: [], terminal: true });
  });

  it("passes a read error to the caller", async () => {
    const failing = new ReadableStream<Uint8Array>({ pull: (c) => c.error(new TypeError("network")) });
    await expect(readTurnStream(failing, () => undefined)).rejects.toThrow("network");
  });
});

describe("withStallWatchdog", () => {
  afterEach(() => vi.useRealTimers());

  // A source whose chunks arrive only when the test says so; records its cancellation.
  function manualSource() {
    let controller!: ReadableStreamDefaultController<Uint8Array>;
    const state = { cancelled: false as boolean, reason: undefined as unknown };
    const stream = new ReadableStream<Uint8Array>({
      start: (c) => void (controller = c),
      cancel: (reason) => {
        state.cancelled = true;
        state.reason = reason;
      },
    });
    return { stream, send: (text: string) => controller.enqueue(encoder.encode(text)), close: () => controller.close(), state };
  }

  it("ends a read after 45 seconds of silence, and keeps a stream open that sends a byte every 44", async () => {
    vi.useFakeTimers();
    const source = manualSource();
    let result: { terminal: boolean } | undefined;
    const events: TurnEvent[] = [];
    void readTurnStream(withStallWatchdog(source.stream), (e) => events.push(e)).then((r) => (result = r));
    for (let i = 0; i < 3; i++) {
      await vi.advanceTimersByTimeAsync(44_000);
      source.send(i === 0 ? 'data: {"choices":[{"delta":{"content":"hi"}}]}\n\n' : " ");
    }
    await vi.advanceTimersByTimeAsync(44_999);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual({ terminal: false });
    expect(events).toEqual([{ type: "text", delta: "hi" }]);
    expect(source.state.cancelled).toBe(true);
  });

  it("keeps the terminal frame seen before the stall", async () => {
    vi.useFakeTimers();
    const source = manualSource();
    let result: { terminal: boolean } | undefined;
    void readTurnStream(withStallWatchdog(source.stream), () => undefined).then((r) => (result = r));
    source.send("data: [DONE]\n\n");
    await vi.advanceTimersByTimeAsync(45_000);
    expect(result).toEqual({ terminal: true });
  });

  it("passes cancellation down and read errors up", async () => {
    const source = manualSource();
    await withStallWatchdog(source.stream).cancel("stop");
    expect(source.state).toEqual({ cancelled: true, reason: "stop" });

    const failing = new ReadableStream<Uint8Array>({ pull: (c) => c.error(new TypeError("reset")) });
    await expect(withStallWatchdog(failing).getReader().read()).rejects.toThrow("reset");
  });
});
