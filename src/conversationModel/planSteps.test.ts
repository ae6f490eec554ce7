import { describe, expect, it } from "vitest";
import type { ProgramNode } from "./planModel";
import { compactJson, flattenProgram, frontierOf, liveStepRows, matchStepRows, onlyHeldIsCard, windowRows, type ProgramStepRow } from "./planSteps";
import type { ToolCall } from "./records";

const call = (id: string, name: string, status: ToolCall["status"], more: Partial<ToolCall> = {}): ToolCall => ({ id, name, status, input: {}, ...more });
const rowText = (row: ProgramStepRow) =>
  "label" in row ? `[${row.label}]` : `${row.name}${row.summary ? ` (${row.summary})` : ""}${row.marker ? ` ${row.marker}` : ""}`;

const followUp: ProgramNode[] = [
  { op: "gmail.send_email", id: "sent", title: "Send to Jane", call_id: "c_send", params: { to: "jane.doe@x.test", subject: "Invoice" } },
  { op: "await_event", id: "reply", params: { kind: "reply", within: "P2D" } },
  {
    op: "core.if",
    params: { cond: "$reply.timed_out" },
    then: [{ op: "notify_user", params: { text: "Nothing from Jane" } }],
    else: [{ op: "notify_user", params: { text: "Jane wrote" } }],
  },
];

describe("flattenProgram", () => {
  it.each([
    ["tools, a timeout test's arms and their labels", followUp, ["send_email (Invoice)", "await_event (reply)", "[If nothing comes]", "notify_user (Nothing from Jane)", "[If it came]", "notify_user (Jane wrote)"]],
    [
      "a loop over a search that also notifies: one loop row, then the notify marked as part of the loop",
      [{ op: "core.map", params: { over: "$accounts", as: "a" }, do: [{ op: "search", params: { q: "x" } }, { op: "notify_user", params: {} }] }],
      ["search (over $accounts) loop", "notify_user loop"],
    ],
    ["a loop without a tool", [{ op: "core.until", params: { cond: "$done" }, do: [{ op: "core.let", be: 1 }] }], ["map (until $done) loop"]],
    [
      "parallel branches, one given as a single node",
      [{ op: "flow.parallel", branches: [[{ op: "lookup", params: { name: "Ann" } }], { op: "lookup", params: { name: "Bo" } }] }],
      ["lookup (Ann) par", "lookup (Bo) par"],
    ],
    ["a body of an unknown control", [{ op: "core.try", body: [{ op: "fetch", params: {} }] }], ["fetch"]],
    ["an ordinary if without else", [{ op: "core.if", params: { cond: "$x > 1" }, then: [{ op: "a" }] }], ["[If x > 1]", "a"]],
    ["junk is skipped", [null, "text", { no: "op" }, { op: "ok" }], ["ok"]],
  ])("%s", (_name, nodes, expected) => {
    expect(flattenProgram(nodes).map(rowText)).toEqual(expected);
  });

  it("keeps the fields a row needs and unique keys", () => {
    const [row] = flattenProgram(followUp);
    expect(row).toMatchObject({ title: "Send to Jane", id: "sent", callId: "c_send", params: { subject: "Invoice" } });
    const keys = flattenProgram([...followUp, { op: "core.map", params: { over: "$a" }, do: [{ op: "x" }, { op: "y" }, { op: "z" }] }]).map((r) => r.key);
    expect(new Set(keys).size).toBe(keys.length);
  });

  it("stops at a depth a hostile plan cannot use to overflow the stack", () => {
    let nested: ProgramNode = { op: "leaf" };
    for (let i = 0; i < 5_000; i++) nested = { op: "core.try", body: [nested] };
    expect(flattenProgram([nested])).toEqual([]);
  });
});

describe("matchStepRows", () => {
  const summary = (nodes: unknown, calls: ToolCall[], parent: string, superseded = false) =>
    matchStepRows(nodes, calls, parent, superseded).map(({ row, status, meta, quiet }) =>
      [rowText(row), status, meta, quiet ? "quiet" : ""].filter(Boolean).join(" · "),
    );

  it.each([
    ["nothing ran under a running plan", [], "running", ["send_email (Invoice) · pending", "await_event (reply) · pending"]],
    [
      "a call_id without its call under a failed plan is not run; the wait is skipped",
      [call("other", "send_email", "completed", { durationMs: 300 })],
      "failed",
      ["send_email (Invoice) · skipped · not run", "await_event (reply) · skipped · not run"],
    ],
    [
      "matched by id, then by name; held and waiting words",
      [call("c_send", "send_email", "completed", { durationMs: 850 }), call("w", "await_event", "suspended", { awaits: { form: "event" } })],
      "suspended",
      ["send_email (Invoice) · completed · 850ms", "await_event (reply) · suspended · waiting"],
    ],
    [
      "a completed plan fills rows without calls, but a row naming its call did not run",
      [],
      "completed",
      ["send_email (Invoice) · skipped · not run", "await_event (reply) · completed"],
    ],
  ])("%s", (_name, calls, parent, expected) => {
    expect(summary(followUp.slice(0, 2), calls, parent)).toEqual(expected);
  });

  it("a loop takes every untaken call of its name and sums their time", () => {
    const loop = [{ op: "lookup", params: { name: "first" } }, { op: "core.map", params: { over: "$people" }, do: [{ op: "lookup" }] }];
    const calls = [0, 1, 2, 3, 4].map((i) => call(`l${i}`, "lookup", "completed", { durationMs: 200 }));
    expect(summary(loop, calls, "completed")).toEqual(["lookup (first) · completed · 200ms", "lookup (over $people) loop · completed · 4× · 800ms"]);
    expect(summary(loop, [...calls.slice(0, 3), call("l9", "lookup", "running")], "running")[1]).toBe("lookup (over $people) loop · running · 3…");
  });

  it("a call named by the whole dotted op matches its row", () => {
    const nodes = [{ op: "crm.lookup" }, { op: "core.map", params: { over: "$p" }, do: [{ op: "crm.enrich" }] }];
    const calls = [call("a", "crm.lookup", "completed", { durationMs: 50 }), call("b", "crm.enrich", "completed", { durationMs: 50 }), call("c", "enrich", "completed", { durationMs: 50 })];
    expect(summary(nodes, calls, "completed")).toEqual(["lookup · completed · 50ms", "enrich (over $p) loop · completed · 2× · 100ms"]);
  });

  it("a failure the plan moved past, or of a superseded plan, is quiet", () => {
    const nodes = [{ op: "fetch" }, { op: "fetch" }];
    const passed = [call("f1", "fetch", "failed"), call("f2", "fetch", "completed")];
    expect(summary(nodes, passed, "completed")[0]).toBe("fetch · failed · failed · quiet");
    const last = [call("f1", "fetch", "completed"), call("f2", "fetch", "failed")];
    expect(summary(nodes, last, "failed")[1]).toBe("fetch · failed · failed");
    expect(summary(nodes, last, "failed", true)[1]).toBe("fetch · failed · failed · quiet");
  });
});

describe("windows", () => {
  it.each([
    ["eight rows with the fifth running", 8, 4, true, false, { from: 2, to: 5, earlier: 2, later: 3 }],
    ["the first running", 8, 0, true, false, { from: 0, to: 3, earlier: 0, later: 5 }],
    ["the last running", 8, 7, true, false, { from: 5, to: 8, earlier: 5, later: 0 }],
    ["three rows show whole", 3, 2, true, false, { from: 0, to: 3, earlier: 0, later: 0 }],
    ["expanded", 8, 4, true, true, { from: 0, to: 8, earlier: 0, later: 0 }],
    ["finished", 8, 4, false, false, { from: 0, to: 8, earlier: 0, later: 0 }],
  ])("%s", (_name, count, frontier, windowed, expanded, expected) => {
    expect(windowRows(count, frontier, windowed, expanded)).toEqual(expected);
  });

  it("the frontier is the last row that started", () => {
    expect(frontierOf([{ status: "completed" }, { status: "running" }, { status: "label" }, { status: "pending" }])).toBe(1);
    expect(frontierOf([{ status: "pending" }, { status: "pending" }])).toBe(0);
  });
});

describe("liveStepRows", () => {
  it("counts repeated calls into one row and words each state", () => {
    const same = { input: { q: "rent" }, durationMs: 1_500 };
    const rows = liveStepRows([
      call("a", "search", "completed", same),
      call("b", "search", "completed", same),
      call("c", "fetch", "failed"),
      call("d", "send", "suspended", { awaits: { form: "approve" } }),
      call("e", "read", "running"),
    ]);
    expect(rows.map(({ row, meta }) => `${rowText(row)} ${meta}`.trim())).toEqual(["search (rent) 2× · 1.5s", "fetch failed", "send review", "read"]);
  });
});

describe("onlyHeldIsCard and compactJson", () => {
  const mail = (id: string) =>
    call(id, "send_email", "suspended", { awaits: { form: "approve" }, card: { as: "message", to: "to", body: "body" }, input: { to: "a@x.test", body: "Hi" } });
  it.each([
    ["one held step with a ready card", [mail("m")], true],
    ["two held steps", [mail("m"), mail("n")], false],
    ["one held step without a card", [call("x", "fetch", "suspended", { awaits: { form: "approve" } })], false],
    ["nothing held", [], false],
  ])("%s", (_name, steps, expected) => {
    expect(onlyHeldIsCard(steps)).toBe(expected);
  });

  it("cuts long JSON at 240 characters", () => {
    expect(compactJson({ a: 1 })).toBe('{"a":1}');
    const long = compactJson({ text: "x".repeat(400) });
    expect([long.length, long.endsWith("…")]).toEqual([238, true]);
  });
});
