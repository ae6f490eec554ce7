import { describe, expect, it } from "vitest";
import type { ChatMessage, ToolCall } from "./records";
import { applyAnswer, applyRead, applyToolEvent, appendDelta, keepUnchanged, queuedRows, replacedIds, shownTranscript } from "./transcript";

const user = (id: string, text: string, extra: Partial<ChatMessage> = {}): ChatMessage => ({ id, role: "user", parts: [{ type: "text", text }], ...extra });
const assistant = (id: string, parts: ChatMessage["parts"] = []): ChatMessage => ({ id, role: "assistant", parts });
const call = (change: Partial<ToolCall> = {}): ToolCall => ({ id: "c1", name: "search", input: { q: "a" }, status: "running", ...change });

describe("events on the transcript", () => {
  it("changes only the message an event touches; the others keep their identity", () => {
    const first = user("u1", "hi");
    const tooled = assistant("a1", [{ type: "tool", tool: call() }]);
    const current = assistant("a2", [{ type: "text", text: "Hel" }]);
    const messages = [first, tooled, current];

    const texted = appendDelta(messages, "a2", "text", "lo");
    expect(texted[2].parts).toEqual([{ type: "text", text: "Hello" }]);
    expect(texted[0]).toBe(first);
    expect(texted[1]).toBe(tooled);

    // A completion lands on the message that holds the call, keeping the input the start brought.
    const completed = applyToolEvent(texted, "a2", { id: "c1", name: "", status: "completed", output: 3 });
    expect(completed[1].parts[0]).toEqual({ type: "tool", tool: { id: "c1", name: "", input: { q: "a" }, status: "completed", output: 3 } });
    expect(completed[2]).toBe(texted[2]);
    expect(completed[0]).toBe(first);
  });

  it("writes into the last assistant message when the current one is gone, and makes one when there is none", () => {
    expect(appendDelta([assistant("old"), user("u", "x")], "live-reattach", "reasoning", "r").map((m) => m.parts)).toEqual([[{ type: "reasoning", text: "r" }], [{ type: "text", text: "x" }]]);
    expect(appendDelta([user("u", "x")], "live-reattach", "text", "t")[1]).toEqual({ id: "live-reattach", role: "assistant", parts: [{ type: "text", text: "t" }] });
    const afterText = appendDelta([assistant("a", [{ type: "text", text: "x" }])], "a", "reasoning", "y");
    expect(afterText[0].parts).toEqual([{ type: "text", text: "x" }, { type: "reasoning", text: "y" }]);
  });
});

describe("applyRead", () => {
  const queuedNext = user("q1", "also", { queued: "next", later: { at: "2030-01-01T00:00:00Z" } });
  it.each<[string, ChatMessage[], string[], { id: string; content: string }[], string[]]>([
    ["nothing named: unchanged", [user("u", "a"), assistant("a")], ["zz"], [], ["u", "a"]],
    ["a queued message moves to the end without its marks", [user("u", "a"), queuedNext, assistant("a")], ["q1"], [], ["u", "a", "q1", "new"]],
    ["a local row becomes a user message", [user("u", "a"), assistant("a")], ["loc"], [{ id: "loc", content: "from row" }], ["u", "a", "loc", "new"]],
    ["a row the transcript already holds is not added twice", [user("u", "a"), queuedNext], ["q1"], [{ id: "q1", content: "dup" }], ["u", "q1", "new"]],
  ])("%s", (_name, messages, ids, rows, order) => {
    const result = applyRead(messages, ids, rows, "new");
    expect(result.map((m) => m.id)).toEqual(order);
    if (order.includes("new")) {
      expect(result.at(-1)).toEqual({ id: "new", role: "assistant", parts: [] });
      for (const message of result) expect(message).not.toHaveProperty("queued");
      for (const row of rows) if (!messages.some((m) => m.id === row.id)) expect(result.find((m) => m.id === row.id)?.parts).toEqual([{ type: "text", text: row.content }]);
    } else expect(result).toBe(messages);
  });
});

describe("applyAnswer", () => {
  it.each<[string, Partial<ToolCall>, Parameters<typeof applyAnswer>[1], Partial<ToolCall>]>([
    ["an answer completes the call", { input: { sent: "draft" } }, { reply: "yes" }, { status: "completed", output: { sent: "draft", reply: "yes" } }],
    ["files and sent come along", {}, { sent: "s", files: ["f"] }, { status: "completed", output: { sent: "s", reply: null, files: ["f"] } }],
    [
      "a handoff whose card waits for a reply stays suspended awaiting the reply",
      { awaits: { form: "handoff" }, card: { waitsForReply: true }, status: "suspended" },
      { sent: "hello", reply: "r" },
      { status: "suspended", input: { q: "a", sent: "hello" }, awaits: { form: "reply" } },
    ],
    [
      "a handoff answered with only the sent text waits for the reply",
      { awaits: { form: "handoff" }, card: { waitsForReply: true }, status: "suspended" },
      { sent: "hello" },
      { status: "suspended", input: { q: "a", sent: "hello" }, awaits: { form: "reply" } },
    ],
    [
      "a handoff answered with reply null needs no reply",
      { awaits: { form: "handoff" }, card: { waitsForReply: true }, status: "suspended" },
      { sent: "hello", reply: null },
      { status: "completed", output: { sent: "hello", reply: null } },
    ],
    ["a handoff without that card completes", { awaits: { form: "handoff" }, status: "suspended" }, { sent: "hello", reply: "r" }, { status: "completed" }],
  ])("%s", (_name, change, answer, expected) => {
    expect(applyAnswer(call(change), answer)).toMatchObject(expected);
  });
});

describe("what the view is shown", () => {
  const plan = call({ id: "p1", name: "run_program", status: "running" });
  const done = call({ id: "p2", name: "run_program", status: "completed" });
  const client = call({ id: "h1", name: "host_exec", status: "suspended", target: "client" });
  const messages = [user("q", "later", { queued: "later", later: { at: "2030-01-01T00:00:00Z", says: "soon" } }), assistant("a", [{ type: "tool", tool: plan }, { type: "tool", tool: done }, { type: "tool", tool: client }])];

  it("shows handled calls running, sent-now messages unqueued and cancelled plans failed, and leaves a finished plan alone", () => {
    const shown = shownTranscript(messages, { handled: new Set(["h1"]), sendingNow: new Set(["q"]), cancelledPlans: new Set(["p1", "p2"]) });
    expect(shown[0]).not.toHaveProperty("queued");
    expect(shown[1].parts.map((p) => p.type === "tool" && [p.tool.status, p.tool.error])).toEqual([
      ["failed", "Cancelled by you."],
      ["completed", undefined],
      ["running", undefined],
    ]);
    const untouched = shownTranscript(messages, { handled: new Set(), sendingNow: new Set(), cancelledPlans: new Set() });
    untouched.forEach((message, i) => expect(message).toBe(messages[i]));
  });

  it("lists queued rows from the transcript, then local rows, hiding withdrawn and sent ones and showing new times", () => {
    const rows = queuedRows([...messages, user("n", "next one", { queued: "next" })], {
      local: [{ id: "n", content: "dup" }, { id: "loc1", content: "mine", attachments: 2 }, { id: "gone", content: "x" }],
      withdrawn: new Set(["gone"]),
      sendingNow: new Set(),
      newTimes: new Map([["q", "2031-01-01T00:00:00Z"]]),
    });
    expect(rows).toEqual([
      { id: "q", content: "later", hold: "later", at: "2031-01-01T00:00:00Z", says: "soon" },
      { id: "n", content: "next one" },
      { id: "loc1", content: "mine", attachments: 2 },
    ]);
  });
});

describe("keepUnchanged", () => {
  // The service sends every message anew; these stand for what it sent last time.
  const asked = user("u1", "what costs $5?", { createdAt: "2026-03-01T09:00:00Z" });
  const searched = assistant("a1", [{ type: "tool", tool: call({ status: "completed", output: { hits: [1, 2] } }) }, { type: "text", text: "Two hits." }]);
  const queued = user("q1", "later", { queued: "later", later: { at: "2030-01-01T00:00:00Z" } });
  const previous = [asked, searched, queued];
  const fresh = (): ChatMessage[] => structuredClone(previous);
  const change = (edit: (messages: ChatMessage[]) => ChatMessage[]) => edit(fresh());

  it.each<[string, ChatMessage[], string[]]>([
    ["a later text changes only its own message", change((m) => ((m[1].parts[1] = { type: "text", text: "Three hits." }), m)), ["u1", "q1"]],
    ["a call's new status changes its message", change((m) => ((m[1].parts[0] = { type: "tool", tool: call({ status: "failed", output: { hits: [1, 2] } }) }), m)), ["u1", "q1"]],
    ["a nested output value counts", change((m) => (((m[1].parts[0] as { tool: ToolCall }).tool.output = { hits: [1, 3] }), m)), ["u1", "q1"]],
    ["a key gone counts", change((m) => (delete m[2].queued, m)), ["u1", "a1"]],
    ["a key added counts", change((m) => ((m[0].author = { kind: "human" }), m)), ["a1", "q1"]],
    ["history put ahead keeps the rest by id", change((m) => [user("h0", "older"), assistant("h1"), ...m]), ["u1", "a1", "q1"]],
    ["a message gone keeps the rest", change((m) => [m[0], m[2]]), ["u1", "q1"]],
    ["a message with a known id but new content is new", change((m) => [m[0], { ...m[1], parts: [] }, m[2]]), ["u1", "q1"]],
  ])("%s", (_name, next, keptIds) => {
    const result = keepUnchanged(previous, next);
    expect(result).toEqual(next);
    expect(result).not.toBe(previous);
    for (const message of result) {
      const old = previous.find((m) => m.id === message.id);
      if (keptIds.includes(message.id)) expect(message).toBe(old);
      else expect(message).not.toBe(old);
    }
  });

  it("a message settled under the service's id keeps the parts and calls it had under its local id", () => {
    const streamed = [asked, assistant("loc_a", searched.parts)];
    const settled = [asked, assistant("a9", structuredClone(searched.parts))];
    const [, answer] = keepUnchanged(streamed, settled, new Map([["a9", "loc_a"]]));
    expect(answer.id).toBe("a9");
    expect(answer.parts[0]).toBe(searched.parts[0]);
  });

  it("answers the previous list when nothing changed, and keeps unchanged parts inside a changed message", () => {
    expect(keepUnchanged(previous, fresh())).toBe(previous);
    const next = change((m) => ((m[1].parts[1] = { type: "text", text: "Three hits." }), m));
    const [, changed] = keepUnchanged(previous, next);
    expect(changed.parts[0]).toBe(searched.parts[0]);
    expect(changed.parts[1]).toBe(next[1].parts[1]);
  });
});

describe("replacedIds", () => {
  const history = [user("u1", "before"), assistant("a1")];
  it.each<[string, ChatMessage[], ChatMessage[], Record<string, string>]>([
    [
      "a sent message and its placeholder take the service's ids",
      [...history, user("loc_u", "hi"), assistant("loc_a")],
      [...history, user("u2", "hi"), assistant("a2")],
      { u2: "loc_u", a2: "loc_a" },
    ],
    [
      "a turn that read a queued message: each answer keeps its place",
      [...history, user("loc_u", "hi"), assistant("loc_a"), user("q1", "also"), assistant("loc_b")],
      [...history, user("u2", "hi"), assistant("a2"), user("q1", "also"), assistant("a3")],
      { u2: "loc_u", a2: "loc_a", a3: "loc_b" },
    ],
    ["the first turn of a job with history put ahead", [user("loc_u", "hi"), assistant("loc_a")], [...history, user("u2", "hi"), assistant("a2")], { u2: "loc_u", a2: "loc_a" }],
    ["someone's message in between is new", [...history, user("loc_u", "hi"), assistant("loc_a")], [...history, user("x1", "me too"), user("u2", "hi"), assistant("a2")], { u2: "loc_u", a2: "loc_a" }],
    ["a turn written as two messages: the placeholder's row is the last, which draws the foot", [user("loc_u", "hi"), assistant("loc_a")], [user("u2", "hi"), assistant("a2"), assistant("a3")], { u2: "loc_u", a3: "loc_a" }],
    ["history that left the list pairs with nothing", [assistant("a0"), ...history], [...history, assistant("a9")], {}],
    ["nothing new, nothing paired", history, structuredClone(history), {}],
  ])("%s", (_name, previous, next, pairs) => {
    expect(Object.fromEntries(replacedIds(previous, next))).toEqual(pairs);
  });
});
