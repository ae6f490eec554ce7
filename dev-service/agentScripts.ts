// Named turn scripts for `/__test/agent` {script: name}: longer turns that flows and benchmarks
// share, written once here instead of in each test. Each call carries what the client reads of a
// cell (`cell`, `words`, `preview`, `effect`); pauses pace when each starts and ends.
import { BRIEF_FIRES, FOLLOW_UP, FOLLOW_UP_MAIL, MORNING_BRIEF, REPLY_DUE, VENUE_CHECK, type PlanInput } from "./planFixtures.ts";
import type { Json } from "./records.ts";
import type { Step, TurnScript } from "./turnScripts.ts";

type Timed = { at: number; step: Step };

/** Steps at their start offsets (ms), put in order with the pauses between them. */
export function paced(timed: readonly Timed[]): Step[] {
  const sorted = [...timed].sort((a, b) => a.at - b.at);
  const steps: Step[] = [];
  let now = 0;
  for (const { at, step } of sorted) {
    if (at > now) steps.push({ pause: at - now });
    now = Math.max(now, at);
    steps.push(step);
  }
  return steps;
}

const LAUNCH = {
  brief: { id: "ast_brief", name: "Launch brief", type: "tovrel/note" },
  milestones: { id: "ast_milestones", name: "Milestones", type: "tovrel/table" },
  mood: { id: "ast_mood", name: "Moodboard", type: "tovrel/note" },
  week: { id: "ast_release_week", name: "Release week", type: "tovrel/calendar" },
  site: { id: "ast_live_site", name: "Live site", type: "tovrel/web" },
};
const WRITE = { doing: "Updating", did: "Updated", one: "note", many: "notes" };
const READ = { doing: "Reading", did: "Read", one: "note", many: "notes", reads: true };

/** A call that runs from `at` for `runs` ms: its start and its end. */
function call(at: number, runs: number, spec: Json & { id: string; name: string }, end: Json = {}): Timed[] {
  const { id, name, ...decorations } = spec;
  return [
    { at, step: { tool: { id, name, status: "running", ...decorations } } },
    { at: at + runs, step: { tool: { id, name, output: "ok", ...decorations, ...end } } },
  ];
}

function cellsTurn(): TurnScript[] {
  const writes = (["brief", "milestones", "mood"] as const).flatMap((key, index) => {
    const cell = LAUNCH[key];
    const start = index * 300;
    return [
      ...call(start, 1500, { id: `call_${key}_1`, name: "notes_update", cell, words: WRITE, effect: "write", input: { name: cell.name } }),
      ...call(start + 1500, 1500, { id: `call_${key}_2`, name: "notes_update", cell, words: WRITE, effect: "write", input: { name: cell.name } }),
    ];
  });
  const reads = [0, 1].flatMap((n) =>
    call(100 + n * 120, 40, { id: `call_read_${n}`, name: "notes_read", cell: LAUNCH.brief, words: READ, effect: "read", input: {} }),
  );
  const gmail = call(3700, 60, {
    id: "call_gmail",
    name: "gmail_search",
    cell: { id: "provider:gmail", name: "Gmail", provider: "gmail" },
    words: { doing: "Searching", did: "Searched", one: "mail", many: "mails", reads: true },
    effect: "read",
    input: { query: "launch" },
  });
  const closing = ["The launch ", "plan is ", "up to date."].map((text, n) => ({ at: 3800 + n * 750, step: { text } }));
  return [{ steps: paced([{ at: 0, step: { text: "On it. " } }, ...writes, ...reads, ...gmail, ...closing]) }];
}

const preview = (type: string, name: string, data: Json, extra: Json = {}): Json => ({ data: { type, ...data }, assetRef: { type: `demo/${type}`, name }, ...extra });

function glances(): TurnScript[] {
  const shown: [string, string, Json][] = [
    ["ast_g_table", "Budget", preview("table", "Budget", { rows: [["Design", "4k"], ["Build", "9k"], ["Launch", "2k"]], total_rows: 12 })],
    ["ast_g_list", "Tasks", preview("list", "Tasks", { items: [{ title: "Book venue", subtitle: "Ada" }, { title: "Print flyers", badge: { text: "late", color: "c8452f" } }] })],
    [
      "ast_g_sources",
      "Research",
      preview("list", "Research", { items: [{ title: "Launch guide", url: "https://a.example.com/guide" }, { title: "Pricing study", url: "https://b.example.org/p" }] }, { fields: { query: "launch pricing" } }),
    ],
    ["ast_g_doc", "Press copy", preview("document", "Press copy", { title: "Press copy", content: "Acme Works launches its **new** site on Friday." })],
    ["ast_g_metric", "Signups", preview("metric", "Signups", { value: 1284, label: "this week" })],
    ["ast_g_fields", "Invoice", preview("key_value", "Invoice", { pairs: [{ key: "Client", value: "Acme" }], footer: [{ label: "due", value: "1,200 €", emphasized: true }] })],
    ["ast_g_calendar", "Calendar", preview("calendar", "Calendar", { events: [{ title: "Launch call", start_date: "2030-05-02T15:00:00Z" }, { title: "Retro", start_date: "2030-05-03" }] })],
    ["ast_g_image", "Hero", preview("image", "Hero", { url: "/favicon.svg", title: "Hero image", width: 400, height: 300 })],
    ["ast_g_map", "Venues", preview("map", "Venues", { static_map: "/favicon.svg", pins: [{ title: "Hall A" }, { title: "Hall B", subtitle: "Back-up" }] })],
  ];
  const timed = shown.flatMap(([id, name, given], index) =>
    call(index * 80, 40, { id: `call_${id}`, name: "cell_read", cell: { id, name, type: "demo/cell" }, words: READ, effect: "read", preview: given }),
  );
  // Two of Launch plan's own cells, read without a preview: their faces come from their widgets.
  const own = [LAUNCH.week, LAUNCH.site].flatMap((cell, index) =>
    call((shown.length + index) * 80, 40, { id: `call_${cell.id}`, name: "cell_read", cell, words: READ, effect: "read" }),
  );
  return [{ steps: paced([{ at: 0, step: { text: "Here is what I found. " } }, ...timed, ...own]) }];
}

function manyCells(): TurnScript[] {
  const timed = Array.from({ length: 60 }, (_, n) => {
    const id = `ast_many_${String(n).padStart(2, "0")}`;
    return call(n * 40, 400, { id: `call_many_${n}`, name: "notes_update", cell: { id, name: `Cell ${n + 1}`, type: "tovrel/note" }, words: WRITE, effect: "write" });
  }).flat();
  return [{ steps: paced([{ at: 0, step: { text: "Updating every cell. " } }, ...timed, { at: 60 * 40 + 500, step: { text: "Done." } }]) }];
}

// --- plans, played as the steps the service reports while it runs them ---

/** A step of the plan `planId`: a tool call that names its plan and how long it took. */
const planStep = (planId: string) => (id: string, name: string, more: Json = {}): Step => ({ tool: { id, name, parent_id: planId, duration_ms: 200, output: "ok", ...more } });

/** The plan call itself, waiting: on a person's approval, a person's answer or an outside event. */
const waitingPlan = (id: string, input: PlanInput, target: "approval" | "person" | "event"): Step => ({
  suspend: { id, name: "run_program", input, target, ...(target === "approval" ? {} : { form: target === "event" ? "event" : "result" }) },
});

/** A plan ends on its own: its call completes with what it bound, or fails. */
const planEnds = (id: string, end: Json): Step => ({ tool: { id, name: "run_program", replay: true, ...end } });

/** The follow-up, held before its mail goes out. */
function planFollowUpHeld(): TurnScript[] {
  return [
    {
      steps: [
        { text: "Here is the plan." },
        waitingPlan("call_plan", FOLLOW_UP, "approval"),
        { suspend: { id: "c-send", name: "send_email", parent_id: "call_plan", input: FOLLOW_UP_MAIL, formats: { body: { media: "text/html" } } } },
      ],
    },
  ];
}

/**
 * The follow-up sent and waiting for Jane until `REPLY_DUE`; the next turn finds the wait timed out
 * and tells you; the turn after that finds the plan finished.
 */
function planFollowUpLapses(): TurnScript[] {
  const step = planStep("call_plan");
  return [
    {
      steps: [
        { text: "I sent it and will watch for Jane's reply." },
        waitingPlan("call_plan", FOLLOW_UP, "event"),
        step("c-send", "send_email", { input: FOLLOW_UP_MAIL, output: { sent: true } }),
        {
          suspend: {
            id: "c-wait",
            name: "await_event",
            parent_id: "call_plan",
            target: "event",
            form: "event",
            deadline_at: REPLY_DUE,
            input: { on: "gmail:inbox", match: { "payload.from": FOLLOW_UP_MAIL.to }, within: "2d" },
          },
        },
      ],
    },
    {
      steps: [
        { tool: { id: "c-wait", name: "await_event", replay: true, output: { timed_out: true } } },
        step("c-no", "notify_user", { input: { content: "No reply from Jane" } }),
        { text: "Jane has not written back, so I told you." },
      ],
    },
    { steps: [planEnds("call_plan", { output: { bindings: { sent: true, reply: null }, unbound: [] } }), { text: "The follow-up is finished." }] },
  ];
}

/** The morning brief waits for `BRIEF_FIRES`; on the next turn the clock has come, and reading fails. */
function planBriefStops(): TurnScript[] {
  const step = planStep("call_brief");
  return [
    {
      steps: [
        { text: "I will brief you in the morning." },
        waitingPlan("call_brief", MORNING_BRIEF, "event"),
        { suspend: { id: "c-morning", name: "await_event", parent_id: "call_brief", target: "event", form: "event", input: { on: "clock", fires_at: BRIEF_FIRES } } },
      ],
    },
    {
      steps: [
        { tool: { id: "c-morning", name: "await_event", replay: true, output: { timed_out: false } } },
        step("c-read-1", "gmail.search", { effect: "read", output: "12 messages" }),
        step("c-read-2", "gmail.search", { effect: "read", error: "The mailbox closed the connection" }),
        planEnds("call_brief", { error: "gmail.search failed: The mailbox closed the connection" }),
        { text: "The brief stopped: the mailbox closed the connection." },
      ],
    },
  ];
}

/** Two lookups side by side, four rounds of a loop, then the plan waits for Maria's answer. */
function planVenueCheck(): TurnScript[] {
  const step = planStep("call_plan");
  const ask = VENUE_CHECK.program.find((node) => node.op === "ask_user")?.params as Json;
  return [
    {
      steps: [
        waitingPlan("call_plan", VENUE_CHECK, "person"),
        step("l1", "crm.lookup", { input: { name: "Ann" } }),
        step("l2", "crm.lookup", { input: { name: "Bo" } }),
        ...[1, 2, 3, 4].map((n) => step(`e${n}`, "crm.enrich")),
        { suspend: { id: "call_ask", name: "ask_user", parent_id: "call_plan", target: "person", input: ask, card: { as: "question" } } },
      ],
    },
  ];
}

const HELD_NOTES = { plan: "call_notes_plan", notes: ["call_note_ada", "call_note_bo"] } as const;

/** A plan held before it sends two notes, each drawn as a message card; what follows is up to the flow. */
function heldNotes(): TurnScript[] {
  const [ada, bo] = HELD_NOTES.notes;
  const gmail = { id: "provider:gmail", name: "Gmail", provider: "gmail" };
  const note = (id: string, to: string, body: string): Step => ({
    suspend: {
      id,
      name: "mail_send",
      parent_id: HELD_NOTES.plan,
      input: { to, subject: "Launch", body },
      card: { as: "message", to: "to", subject: "subject", body: "body" },
      cell: gmail,
      words: { doing: "Sending", did: "Sent", one: "mail", many: "mails" },
      effect: "write",
    },
  });
  const program = [ada, bo].map((id) => ({ op: "mail.send", call_id: id, effect: "write" }));
  return [
    {
      steps: [
        { text: "Both notes are ready. " },
        { suspend: { id: HELD_NOTES.plan, name: "run_program", input: { title: "Send the launch notes", program } } },
        note(ada, "ada@acme.test", "The launch moves to Friday."),
        note(bo, "bo@acme.test", "Please book the hall for Friday."),
      ],
    },
  ];
}

const SCRIPTS: Record<string, () => TurnScript[]> = {
  "cells-turn": cellsTurn,
  glances,
  "many-cells": manyCells,
  "plan-follow-up-held": planFollowUpHeld,
  "plan-follow-up-lapses": planFollowUpLapses,
  "plan-brief-stops": planBriefStops,
  "plan-venue-check": planVenueCheck,
  "held-notes": heldNotes,
};

export function namedScript(name: string): TurnScript[] | undefined {
  return Object.hasOwn(SCRIPTS, name) ? SCRIPTS[name]() : undefined;
}
