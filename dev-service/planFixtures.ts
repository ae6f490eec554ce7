// Plans as an agent writes them (`run_program` inputs), shared by the scripted agent that plays them
// and the client's tests that read them, so both speak of the same plan. Times are fixed: a flow
// or test that shows a count-down sets its clock to `PLAN_NOW`.
import type { Json } from "./records.ts";

/** Noon in New York on the day its clocks go forward. */
export const PLAN_NOW = "2026-03-08T16:00:00Z";
/** Two hours after `PLAN_NOW`: when Jane's reply is due. */
export const REPLY_DUE = "2026-03-08T18:00:00Z";
/** Eight in the morning in New York, the day after `PLAN_NOW`. */
export const BRIEF_FIRES = "2026-03-09T12:00:00Z";

export type PlanInput = { title: string; program: Json[] };

/** The mail the follow-up sends, as the held call carries it once its placeholder is filled. */
export const FOLLOW_UP_MAIL = { to: "jane.doe@example.com", subject: "Following up on Invoice 42", body: "<p>Hi Jane</p>" };

/** Send a mail, wait two days for Jane's reply, then tell you either way. */
export const FOLLOW_UP: PlanInput = {
  title: "Follow up with Jane",
  program: [
    {
      op: "send_email",
      path: "p0",
      call_id: "c-send",
      params: { ...FOLLOW_UP_MAIL, subject: "Following up on ${inputs.topic}" },
      formats: { body: { media: "text/html" } },
    },
    {
      op: "await_event",
      id: "reply",
      path: "p1",
      call_id: "c-wait",
      params: { on: "gmail:inbox", match: { "payload.from": "jane.doe@example.com" }, within: "2d" },
    },
    {
      op: "core.if",
      path: "p2",
      params: { cond: "!$reply.timed_out" },
      then: [{ op: "notify_user", path: "p3", call_id: "c-yes", params: { content: "Jane wrote back" } }],
      else: [{ op: "notify_user", path: "p4", call_id: "c-no", params: { content: "No reply from Jane" } }],
    },
  ],
};

/** Wait for eight in the morning, read each inbox, then tell you. */
export const MORNING_BRIEF: PlanInput = {
  title: "Morning brief",
  program: [
    { op: "await_event", id: "morning", path: "m0", params: { on: "clock", at: "2026-03-09 08:00" } },
    {
      op: "core.map",
      path: "m1",
      title: "Read each inbox",
      params: { over: "$inboxes", as: "box" },
      do: [{ op: "core.let", params: { be: "$box" } }, { op: "gmail.search", effect: "read", path: "m1.0" }],
    },
    { op: "notify_user", path: "m2", params: { content: "**Brief**: ${brief.text}" } },
  ],
};

/** Lookups side by side, then a question for Maria. */
export const LOOKUPS_THEN_ASK: PlanInput = {
  title: "Check the accounts",
  program: [
    { op: "flow.parallel", branches: [[{ op: "crm.lookup", path: "a" }], { op: "crm.lookup", path: "b" }] },
    { op: "ask_user", path: "c", params: { to: ["@maria"], questions: [{ question: "Which **account**?" }] } },
  ],
};

/** Two reading lookups side by side, a reading loop, then a question for Maria. */
export const VENUE_CHECK: PlanInput = {
  title: "Venue check",
  program: [
    { op: "flow.parallel", branches: [[{ op: "crm.lookup", effect: "read", params: { name: "Ann" } }], [{ op: "crm.lookup", effect: "read", params: { name: "Bo" } }]] },
    { op: "core.map", params: { over: "$people", as: "p" }, do: [{ op: "crm.enrich", effect: "read", params: { name: "$p" } }] },
    { op: "ask_user", call_id: "call_ask", params: { to: ["@maria"], questions: [{ question: "Which venue works?" }] } },
  ],
};
