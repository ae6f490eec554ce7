import { describe, expect, it } from "vitest";
import type { ToolCall } from "./records";
import {
  approvalCaption,
  approveLabel,
  callDuration,
  formatDuration,
  heldWord,
  rejectLabel,
  statusWord,
  stepSummary,
  toolDisplayName,
  toolInitials,
  type ToolApproval,
} from "./toolTexts";

const call = (extra: Partial<ToolCall> = {}): ToolCall => ({ id: `c${Math.random()}`, name: "search", input: {}, status: "completed", ...extra });
const held = (): ToolCall => call({ status: "suspended", awaits: { form: "approve" } });

describe("names", () => {
  it.each([
    ["an MCP tool keeps only its tool part", "mcp__crm__list_deals", undefined, "List Deals"],
    ["the longest provider prefix wins", "google_calendar_list_events", undefined, "List Events"],
    ["a bare provider name is not emptied", "google", undefined, "Google"],
    ["an unknown prefix stays", "fetch_page", undefined, "Fetch Page"],
    ["an MCP server with an underscore is not an MCP name", "mcp__my_crm__list", undefined, "Mcp  My Crm  List"],
    ["a title wins", "github_create_issue", "Open an issue", "Open an issue"],
  ])("%s", (_name, name, title, shown) => {
    expect(toolDisplayName(name, title)).toBe(shown);
  });

  it.each([
    ["mcp_linear_issue", "LI"],
    ["llm_summarize", "SU"],
    ["web-search now", "WS"],
    ["x", "X"],
    ["___", "·"],
  ])("initials of %s are %s", (name, initials) => {
    expect(toolInitials(name)).toBe(initials);
  });
});

describe("durations and states", () => {
  it.each([
    [0, "0ms"],
    [850, "850ms"],
    [999, "999ms"],
    [1_000, "1.0s"],
    [1_500, "1.5s"],
    [61_240, "61.2s"],
  ])("%i ms reads %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });

  it("a call's own duration wins, even 0; one first seen finished is unknown, not 0ms", () => {
    expect(callDuration(call({ durationMs: 0 }))).toBe(0);
    expect(callDuration(call({ durationMs: 420 }))).toBe(420);
    expect(callDuration(call({ id: "seen-finished" }))).toBeUndefined();
  });

  it("a call seen running and then finished has its measured time", async () => {
    const running = call({ id: "seen-running", status: "running" });
    expect(callDuration(running)).toBeUndefined();
    await new Promise((resolve) => setTimeout(resolve, 15));
    expect(callDuration({ ...running, status: "completed" })).toBeGreaterThanOrEqual(10);
  });

  it.each([
    ["running", "running"],
    ["completed", "done"],
    ["failed", "failed"],
    ["rejected", "rejected"],
    ["suspended", "review"],
    ["queued", "queued"],
  ])("status %s is %s", (status, word) => {
    expect(statusWord(status)).toBe(word);
  });

  it.each<[string, ToolCall[], string]>([
    ["nothing held", [], "review"],
    ["all wait for a sign-in or an event", [call({ awaits: { form: "secret" } }), call({ awaits: { form: "event" } })], "waiting"],
    ["one waits for approval", [call({ awaits: { form: "secret" } }), call({ awaits: { form: "approve" } })], "review"],
  ])("%s", (_name, calls, word) => {
    expect(heldWord(calls)).toBe(word);
  });
});

describe("button labels", () => {
  it.each<[string, Partial<ToolCall>, ToolCall[], string, string]>([
    ["no held steps", {}, [], "Approve", "Reject"],
    ["one held step", {}, [held()], "Approve", "Reject"],
    ["two held steps", {}, [held(), held(), call()], "Approve all 2", "Reject all"],
    ["a call for this computer", { target: "client" }, [held(), held()], "Run", "Reject all"],
  ])("%s", (_name, extra, steps, approve, reject) => {
    expect(approveLabel(call(extra), steps)).toBe(approve);
    expect(rejectLabel(steps)).toBe(reject);
  });
});

describe("approvalCaption", () => {
  const names = { usr_ana: "Ana" };
  it.each<[string, ToolApproval, string]>([
    ["a person", { by: "usr_ana", via: "person" }, "Approved by Ana"],
    ["an unknown person", { by: "usr_zed", via: "person" }, "Approved by a member"],
    ["a rule with its wording", { by: "usr_ana", via: "rule", rule: "send_email to the team" }, "Allowed by Ana's rule: send_email to the team"],
    ["a rule without wording", { by: "usr_ana", via: "rule" }, "Allowed by Ana's rule"],
    ["a rule of someone not in the names", { by: "usr_zed", via: "rule", rule: "read anything" }, "Allowed by a member's rule: read anything"],
    ["a scene that does not ask", { via: "auto", scope: "scene" }, "Ran unattended: this scene does not ask before writes"],
    ["a job that does not ask", { via: "auto" }, "Ran unattended: this job does not ask before writes"],
    ["an id that is an object key is no name", { by: "constructor", via: "person" }, "Approved by a member"],
  ])("%s", (_name, approval, caption) => {
    expect(approvalCaption(approval, names)).toBe(caption);
  });
});

describe("stepSummary", () => {
  it.each<[string, Partial<ToolCall>, string]>([
    ["a mail thread by its subject", { messages: [{ subject: "Budget" }, { subject: "Re: Budget" }] }, "Re: Budget"],
    ["separate mails by count and noun", { messages: [{ subject: "A" }, { subject: "B" }], words: { many: "emails" } }, "2 emails"],
    ["a plain result", { output: { results: [{ title: "Q3 plan" }] } }, "1 results · Q3 plan"],
    ["a result that is raw JSON falls back to the input", { output: "{\"ok\":true}", input: { query: "budget" } }, "budget"],
    ["a running call by its input", { status: "running", output: "late", input: { path: "/notes/plan.md" } }, "/notes/plan.md"],
  ])("%s", (_name, extra, summary) => {
    expect(stepSummary(call(extra))).toBe(summary);
  });
});
