import { afterAll, describe, expect, it } from "vitest";
import { FOLLOW_UP, LOOKUPS_THEN_ASK, MORNING_BRIEF, PLAN_NOW, REPLY_DUE } from "../../dev-service/planFixtures.ts";
import {
  armLabels,
  clockTime,
  countToolSteps,
  daysAheadLabel,
  hasComingUp,
  interpretPlan,
  opShortName,
  opTitle,
  personFromAddress,
  planTitle,
  programNodeKind,
  programOf,
  quoteText,
  spanText,
  timeoutTest,
  withinText,
  type PlanView,
  type ProgramNode,
} from "./planModel";
import type { ToolCall } from "./records";

// The fixtures' times below are read on a New York clock, so the zone is set before they are built.
const zone = process.env.TZ;
process.env.TZ = "America/New_York";
afterAll(() => {
  process.env.TZ = zone;
});

const at = (local: string) => new Date(local).getTime();

function call(id: string, name: string, status: ToolCall["status"], more: Partial<ToolCall> = {}): ToolCall {
  return { id, name, status, input: {}, ...more };
}

// One line per view so a table row shows the whole of what a person would read.
function viewText(view: PlanView): string {
  const step = (s: PlanView["done"][number]) => `${s.title}${s.when ? ` (${s.when})` : ""}${s.why ? ` · ${s.why}` : ""}`;
  const parts: string[] = [];
  if (view.done.length) parts.push(`done: ${view.done.map(step).join(", ")}`);
  for (const group of view.groups) parts.push(`${group.label}: ${group.steps.map(step).join(", ")}`);
  if (view.gone.length) parts.push(`gone: ${view.gone.map(step).join(", ")}`);
  return parts.join(" | ");
}

describe("text rules", () => {
  it.each([
    ["20 seconds round up to a minute", 20_000, "1m"],
    ["under an hour", 5 * 60_000, "5m"],
    ["hours and minutes", 90 * 60_000, "1h 30m"],
    ["whole hours", 3 * 3_600_000, "3h"],
    ["days and hours", 26 * 3_600_000, "1d 2h"],
    ["whole days", 48 * 3_600_000, "2d"],
    ["a span already past still reads one minute", -5_000, "1m"],
  ])("spanText: %s", (_name, ms, expected) => {
    expect(spanText(ms)).toBe(expected);
  });

  it.each([
    ["24h", "24 hours"],
    ["1h", "1 hour"],
    ["2.5h", "2.5 hours"],
    ["1.0 d", "1.0 days"],
    ["30 M", "30 minutes"],
    ["tomorrow", "tomorrow"],
    ["1w", "1w"],
  ])("withinText(%j)", (value, expected) => {
    expect(withinText(value)).toBe(expected);
  });

  it.each([
    ["generic mailbox gives the domain", "info@acme.com", "acme.com"],
    ["no-reply counts as generic", "No-Reply@shop.example", "shop.example"],
    ["dotted local part", "jane.doe@example.com", "Jane Doe"],
    ["plus and underscores", "bob_smith+news@example.com", "Bob Smith News"],
    ["a handle stays", "@maria", "@maria"],
    ["a plain name stays", "Maria", "Maria"],
  ])("personFromAddress: %s", (_name, address, expected) => {
    expect(personFromAddress(address)).toBe(expected);
  });

  it.each([
    ["placeholder becomes its leaf", "Hello ${ inputs.name }, see you", "Hello ⟨name⟩, see you"],
    ["a bare path with an index", "$rows[0]", "⟨rows⟩"],
    ["bold marks and whitespace", "  **Brief**\n\n for   today ", "Brief for today"],
    ["blank", "   ", undefined],
    ["not a text", 42, undefined],
    ["long text is cut to 140", "a".repeat(150), `${"a".repeat(139)}…`],
  ])("quoteText: %s", (_name, value, expected) => {
    expect(quoteText(value)).toBe(expected);
  });

  it.each([
    ["gmail.send_email", "Send email"],
    ["crm.lookup", "Lookup"],
    ["fetch_page", "Fetch page"],
    ["x._", "x._"],
  ])("opTitle(%j)", (op, expected) => {
    expect(opTitle(op)).toBe(expected);
  });

  it.each([
    ["collapsed and trimmed", { title: "  Follow up\n with   Jane " }, "Follow up with Jane"],
    ["cut at 60", { title: "b".repeat(61) }, `${"b".repeat(59)}…`],
    ["exactly 60 kept", { title: "c".repeat(60) }, "c".repeat(60)],
    ["blank", { title: "  " }, ""],
    ["not a text", { title: 7 }, ""],
  ])("planTitle: %s", (_name, input, expected) => {
    expect(planTitle(input)).toBe(expected);
  });

  // New York moves its clocks forward on 2026-03-08, so that day has 23 hours.
  it.each([
    ["later today", "2026-03-08T01:00", "2026-03-08T23:30", "Today"],
    ["tomorrow across the change", "2026-03-07T23:30", "2026-03-08T00:10", "Tomorrow"],
    ["two days across the change", "2026-03-07T22:00", "2026-03-09T08:00", "Mon"],
    ["six days ahead", "2026-03-08T12:00", "2026-03-14T12:00", "Sat"],
    ["a week ahead shows the date", "2026-03-08T12:00", "2026-03-15T09:00", "Sun Mar 15"],
    ["a past day shows the date", "2026-03-08T12:00", "2026-03-07T09:00", "Sat Mar 7"],
  ])("daysAheadLabel: %s", (_name, now, time, expected) => {
    expect(daysAheadLabel(at(time), at(now))).toBe(expected);
  });

  it("clockTime is a 24-hour clock with two-digit minutes", () => {
    expect(clockTime(at("2026-03-09T08:05"))).toMatch(/^0?8:05$/);
    expect(clockTime(at("2026-03-09T19:00"))).toBe("19:00");
  });
});

describe("program functions", () => {
  it.each([
    ["not an object", "core.if", "unknown", ""],
    ["op not a text", { op: 3 }, "unknown", ""],
    ["map", { op: "core.map" }, "map", "map"],
    ["until", { op: "core.until" }, "map", "until"],
    ["if", { op: "core.if" }, "if", "if"],
    ["let", { op: "core.let" }, "transform", "let"],
    ["ref", { op: "core.ref" }, "transform", "ref"],
    ["parallel", { op: "flow.parallel" }, "parallel", "parallel"],
    ["other data op", { op: "data.pick" }, "control", "pick"],
    ["dotted tool", { op: "gmail.send_email" }, "tool", "send_email"],
    ["plain tool", { op: "ask_user" }, "tool", "ask_user"],
  ])("%s", (_name, node, kind, short) => {
    expect(programNodeKind(node)).toBe(kind);
    expect(opShortName(node)).toBe(short);
  });

  it("programOf takes a list or prose, and a prose program is no plan to walk", () => {
    expect(programOf({ program: [{ op: "a" }] })).toEqual([{ op: "a" }]);
    expect(programOf({ program: "email the team" })).toBe("email the team");
    expect(programOf({ program: { op: "a" } })).toBeUndefined();
    expect(programOf({ nodes: [{ op: "a" }] })).toBeUndefined();
    expect(programOf("x")).toBeUndefined();
    expect(hasComingUp("await_event")).toBe(false);
    expect(countToolSteps("ask_user")).toBe(0);
    expect(interpretPlan("send_email", [], { now: 0 })).toEqual({ done: [], groups: [], gone: [] });
  });

  it("countToolSteps searches arms, loops and listed branches but not single-node branches or bodies", () => {
    const nodes = [
      { op: "a" },
      { op: "core.if", then: [{ op: "b" }], else: [{ op: "c" }] },
      { op: "core.map", do: [{ op: "core.let" }, { op: "d" }] },
      { op: "flow.parallel", branches: [[{ op: "e" }], { op: "not-searched" }] },
      { op: "core.block", body: [{ op: "not-searched" }] },
      { op: 5 },
    ];
    expect(countToolSteps(nodes)).toBe(5);
  });

  const ask = (to?: unknown) => ({ op: "ask_user", params: { to, questions: [{ question: "Which?" }] } });
  it.each([
    ["no plan", undefined, false],
    ["only asks you", [ask()], false],
    ["asks you and does one more thing", [ask(), { op: "crm.lookup" }], true],
    ["asks someone by name", [ask(["@maria"])], true],
    ["a blank name is nobody", [ask(["  "])], false],
    ["a wait nested in an arm", [{ op: "core.if", then: [{ op: "await_event" }] }], true],
    ["tools only", [{ op: "a" }, { op: "b" }], false],
  ])("hasComingUp: %s", (_name, nodes, expected) => {
    expect(hasComingUp(nodes)).toBe(expected);
  });

  it.each([
    ["w.timed_out", { waitId: "w", thenIsArrival: false }],
    ["!w.timed_out", { waitId: "w", thenIsArrival: true }],
    ["$w.timed_out == false", { waitId: "w", thenIsArrival: true }],
    ["! $reply_1.timed_out==false", { waitId: "reply_1", thenIsArrival: false }],
    ["  w.timed_out == true ", { waitId: "w", thenIsArrival: false }],
    ["w.timed_out == maybe", undefined],
    ["w.timed_out && x", undefined],
    ["1w.timed_out", undefined],
  ])("timeoutTest(%j)", (cond, expected) => {
    expect(timeoutTest({ op: "core.if", params: { cond } })).toEqual(expected);
  });

  it.each([
    ["!w.timed_out", { else: "If nothing comes" }],
    ["w.timed_out", { then: "If nothing comes", else: "If it came" }],
    ["$count != 0", { then: "If count is not 0", else: "Otherwise" }],
    ["$reply.status == ok", { then: "If reply status is ok", else: "Otherwise" }],
    ["$", { then: "If it holds", else: "Otherwise" }],
  ])("armLabels(%j)", (cond, expected) => {
    expect(armLabels({ op: "core.if", params: { cond } })).toEqual(expected);
  });
});

// The plans the scripted agent plays, read here at moments of their run.
const followUp = FOLLOW_UP.program as ProgramNode[];
const morningBrief = MORNING_BRIEF.program as ProgramNode[];
const lookupsThenAsk = LOOKUPS_THEN_ASK.program as ProgramNode[];

const NOW = Date.parse(PLAN_NOW);
const inTwoHours = REPLY_DUE;

describe("interpretPlan over plans and moments", () => {
  it.each([
    [
      "follow-up before anything ran",
      followUp,
      [],
      false,
      "Next: Send to Jane Doe | When Jane Doe writes: Tell you | Within 2 days: If nothing comes: tell you",
    ],
    [
      "follow-up held at its send",
      followUp,
      [call("c-send", "send_email", "suspended", { target: "approval" })],
      false,
      "Your OK: Send to Jane Doe | When Jane Doe writes: Tell you | Within 2 days: If nothing comes: tell you",
    ],
    [
      "follow-up waiting for the reply",
      followUp,
      [call("c-send", "send_email", "completed"), call("c-wait", "await_event", "suspended", { deadlineAt: inTwoHours })],
      false,
      "done: Send to Jane Doe | Now: Waiting for Jane Doe (2h left) | When Jane Doe writes: Tell you | Today: If nothing comes: tell you (14:00)",
    ],
    [
      "follow-up after the wait timed out",
      followUp,
      [
        call("c-send", "send_email", "completed"),
        call("c-wait", "await_event", "completed", { deadlineAt: inTwoHours, output: { timed_out: true } }),
      ],
      false,
      "done: Send to Jane Doe, Waiting for Jane Doe | Today: If nothing comes: tell you (14:00) | gone: Tell you · nothing came",
    ],
    [
      "follow-up after Jane wrote back",
      followUp,
      [
        call("c-send", "send_email", "completed"),
        call("c-wait", "await_event", "completed", { output: { timed_out: false } }),
        call("c-yes", "notify_user", "running"),
      ],
      false,
      "done: Send to Jane Doe, Waiting for Jane Doe | Now: Tell you | gone: If nothing comes: tell you · it came",
    ],
    [
      "follow-up whose send was refused, settled",
      followUp,
      [call("c-send", "send_email", "rejected")],
      true,
      "Now: Send to Jane Doe | gone: Waiting for Jane Doe, Tell you · the plan went the other way, If nothing comes: tell you · the plan went the other way",
    ],
    ["morning brief the evening before", morningBrief, [], false, "Tomorrow: Tell you (08:00)"],
    [
      "morning brief reading its inboxes",
      morningBrief,
      [
        call("w", "await_event", "completed"),
        call("r1", "gmail.search", "completed"),
        call("r2", "gmail.search", "running"),
      ],
      false,
      "done: Waiting for the time | Now: Read each inbox | Next: Tell you",
    ],
    [
      "lookups with one running",
      lookupsThenAsk,
      [call("l1", "crm.lookup", "running")],
      false,
      "Now: Lookup | Next: Lookup, Ask @maria",
    ],
    [
      "lookups done, Maria asked",
      lookupsThenAsk,
      [call("l1", "crm.lookup", "completed"), call("l2", "crm.lookup", "completed"), call("q", "ask_user", "running")],
      false,
      "done: Lookup, Lookup | Now: Ask @maria",
    ],
    [
      "lookups done, the ask waiting on Maria's answer, not on an approval",
      lookupsThenAsk,
      [call("l1", "crm.lookup", "completed"), call("l2", "crm.lookup", "completed"), call("q", "ask_user", "suspended", { target: "person" })],
      false,
      "done: Lookup, Lookup | Now: Ask @maria",
    ],
    [
      "follow-up whose wait the service reports as waiting on an event",
      followUp,
      [call("c-send", "send_email", "completed"), call("c-wait", "await_event", "suspended", { target: "event", deadlineAt: inTwoHours })],
      false,
      "done: Send to Jane Doe | Now: Waiting for Jane Doe (2h left) | When Jane Doe writes: Tell you | Today: If nothing comes: tell you (14:00)",
    ],
  ])("%s", (_name, nodes, calls, settled, expected) => {
    expect(viewText(interpretPlan(nodes, calls, { settled, now: NOW }))).toBe(expected);
  });

  it("quotes what will be said and keeps the node's params", () => {
    const view = interpretPlan(lookupsThenAsk, [], { now: NOW });
    const asked = view.groups.at(-1)?.steps.at(-1);
    expect(asked).toMatchObject({ kind: "ask", who: "@maria", quote: "Which account?", key: "c" });
    const sent = interpretPlan(followUp, [], { now: NOW }).groups[0].steps[0];
    expect(sent).toMatchObject({ kind: "send", who: "jane.doe@example.com", quote: "Following up on ⟨topic⟩" });
  });
});

describe("interpretPlan matching and edge cases", () => {
  it("yields nothing for nodes without a text op", () => {
    expect(interpretPlan([{ op: 1 }, "x", null, { title: "t" }], [], { now: NOW })).toEqual({ done: [], groups: [], gone: [] });
  });

  it("matches names in walk order and never lets a call_id fall back to a name", () => {
    const sends = [
      { op: "send_email", params: { to: "a@x.com" } },
      { op: "send_email", params: { to: "b@x.com" } },
      { op: "send_email", call_id: "missing", params: { to: "c@x.com" } },
    ];
    const view = interpretPlan(sends, [call("s1", "send_email", "running")], { now: NOW });
    expect(viewText(view)).toBe("Now: Send to A | Next: Send to B, Send to C");
    expect(view.groups[1].steps.map((s) => s.key)).toEqual(["s1", "s2"]);
  });

  it.each([
    ["not started: absent", [], ""],
    ["running: under Now", [call("r", "llm_invoke", "running")], "Now: Llm invoke"],
    ["completed: done", [call("r", "llm_invoke", "completed")], "done: Llm invoke"],
  ])("a quiet step %s", (_name, calls, expected) => {
    expect(viewText(interpretPlan([{ op: "llm_invoke" }], calls, { now: NOW }))).toBe(expected);
  });

  it.each([
    ["clock wait, time passed", { on: "clock" }, { input: { fires_at: "2026-03-08T11:00:00-04:00" } }, "any moment"],
    ["clock wait ahead", { on: "clock" }, { input: { fires_at: "2026-03-08T13:30:00-04:00" } }, "in 1h 30m"],
    ["reply wait closing", { on: "gmail:inbox" }, { deadlineAt: "2026-03-08T11:00:00-04:00" }, "closing"],
    ["reply wait with no deadline", { on: "gmail:inbox" }, {}, undefined],
  ])("a suspended wait's count-down: %s", (_name, params, more, expected) => {
    const view = interpretPlan([{ op: "await_event", params }], [call("w", "await_event", "suspended", more)], { now: NOW });
    expect(view.groups[0].steps[0].when).toBe(expected);
  });

  it.each([
    ["held sign-in", { op: "ask_credentials", params: { why: "To read your **inbox**" } }, "suspended", "Your sign-in: Sign in"],
    ["your answer", { op: "ask_user", params: { questions: [] } }, "running", "Your answer: Ask you"],
    ["failed step stands under Now", { op: "crm.update" }, "failed", "Now: Update"],
    ["message to someone", { op: "notify_user", params: { mentions: ["@sam", "@lee"] } }, "running", "Now: Message @sam, @lee"],
    ["mentions that include you", { op: "notify_user", params: { mentions: ["@sam", "@me"] } }, "running", "Now: Tell you"],
  ])("headings: %s", (_name, node, status, expected) => {
    const target = node.op === "ask_credentials" ? ("approval" as const) : undefined;
    const view = interpretPlan([node], [call("c", node.op, status as ToolCall["status"], { target })], { now: NOW });
    expect(viewText(view)).toBe(expected);
  });

  it("an if with an ordinary condition prefixes both arms and joins nested labels", () => {
    const nodes = [
      {
        op: "core.if",
        params: { cond: "$count > 0" },
        then: [
          { op: "crm.update", title: "Update the deal" },
          { op: "core.if", params: { cond: "$big" }, then: [{ op: "slack.post", title: "Ping Sam" }] },
        ],
        else: [{ op: "crm.close", title: "When it is empty, close it" }],
      },
    ];
    expect(viewText(interpretPlan(nodes, [], { now: NOW }))).toBe(
      "Next: If count > 0: update the deal, If count > 0, and if big: ping Sam, When it is empty, close it",
    );
    expect(viewText(interpretPlan(nodes, [], { settled: true, now: NOW }))).toBe(
      "gone: If count > 0: update the deal · the plan went the other way, If count > 0, and if big: ping Sam · the plan went the other way, When it is empty, close it · the plan went the other way",
    );
  });

  it("a call in one arm takes it and the other arm is gone", () => {
    const nodes = [
      {
        op: "core.if",
        params: { cond: "$ok" },
        then: [{ op: "a.one", call_id: "c1" }],
        else: [{ op: "a.two", call_id: "c2" }],
      },
    ];
    const view = interpretPlan(nodes, [call("c2", "a.two", "running")], { now: NOW });
    expect(viewText(view)).toBe("Now: Otherwise: two | gone: If ok: one · the plan went the other way");
  });

  it("a wait defined after its test is not found: no lapse heading and no decision", () => {
    const nodes = [
      { op: "core.if", params: { cond: "w.timed_out" }, then: [{ op: "crm.note" }], else: [{ op: "crm.thank" }] },
      { op: "await_event", id: "w", params: { on: "gmail:inbox" } },
    ];
    const calls = [call("w1", "await_event", "completed", { output: { timed_out: true } })];
    expect(viewText(interpretPlan(nodes, calls, { now: NOW }))).toBe(
      "done: Waiting for a reply by email | Next: If nothing comes: note, If it came: thank",
    );
  });

  it("a loop shows its first tool step, matched to the last call of that name without taking it", () => {
    const nodes = [
      { op: "core.until", params: { cond: "$done" }, do: [{ op: "core.let" }, { op: "web.fetch" }] },
      { op: "web.fetch" },
    ];
    const calls = [call("f1", "web.fetch", "completed"), call("f2", "web.fetch", "running")];
    expect(viewText(interpretPlan(nodes, calls, { now: NOW }))).toBe("done: Fetch | Now: Fetch");
  });

  it("survives a program nested far deeper than any walk goes", () => {
    let deep: ProgramNode = { op: "crm.bottom" };
    for (let level = 0; level < 5000; level += 1) deep = { op: "core.if", params: { cond: "$x" }, then: [deep] };
    expect(() => interpretPlan([deep, { op: "crm.top" }], [], { now: NOW })).not.toThrow();
    expect(viewText(interpretPlan([deep, { op: "crm.top" }], [], { now: NOW }))).toBe("Next: Top");
    expect(hasComingUp([deep])).toBe(false);
    expect(countToolSteps([deep])).toBe(0);
  });
});
