// The words the conversation uses for a tool call: its name, how long it took, its state, the
// labels of the buttons that answer it, and who let it run.
import { countAwaitingApproval } from "./approvals";
import { inputGist, messagesOf, threadTitle, wordsOf } from "./activity";
import { isPlainRecord } from "../lib/records";
import { summarizeValue } from "./errorTitles";
import { stepDuration, TOOL_PROVIDER_PREFIXES } from "./listHelpers";
import type { ToolCall } from "./records";

export function formatDuration(ms: number): string {
  return ms < 1_000 ? `${Math.round(ms)}ms` : `${(ms / 1_000).toFixed(1)}s`;
}

/**
 * The call's own duration, else the one this page measured. A measured 0 only says the page first
 * saw the call already finished (a reloaded transcript), so it counts as unknown.
 */
export function callDuration(call: Pick<ToolCall, "id" | "status" | "durationMs">, status?: string): number | undefined {
  if (typeof call.durationMs === "number") return call.durationMs;
  const measured = stepDuration(call.id, status ?? call.status);
  return measured ? measured : undefined;
}

const STATUS_WORDS: Record<string, string> = {
  running: "running",
  completed: "done",
  failed: "failed",
  rejected: "rejected",
  suspended: "review",
};

export const statusWord = (status: string): string => STATUS_WORDS[status] ?? status;

export function heldWord(calls: readonly Pick<ToolCall, "awaits">[]): string {
  const waits = calls.length > 0 && calls.every((call) => call.awaits?.form === "secret" || call.awaits?.form === "event");
  return waits ? "waiting" : "review";
}

const MCP_NAME = /^mcp__[^_]+__(.+)$/;

function withoutProvider(name: string): string {
  const mcp = MCP_NAME.exec(name);
  if (mcp) return mcp[1];
  const prefix = TOOL_PROVIDER_PREFIXES.find((entry) => name.startsWith(`${entry}_`) && name.length > entry.length + 1);
  return prefix ? name.slice(prefix.length + 1) : name;
}

export function toolDisplayName(name: string, title?: string | null): string {
  if (title) return title;
  return withoutProvider(name)
    .replace(/_/g, " ")
    .replace(/(^|\s)(\S)/g, (_, space: string, letter: string) => space + letter.toUpperCase());
}

export function toolInitials(name: string): string {
  const pieces = name
    .replace(/^(mcp|llm)_/, "")
    .split(/[_\s-]+/)
    .filter(Boolean);
  if (pieces.length >= 2) return (pieces[0][0] + pieces[1][0]).toUpperCase();
  return pieces.length === 1 ? pieces[0].slice(0, 2).toUpperCase() : "·";
}

/** A live step's one line: its mail, else a plain result, else what it was asked. */
export function stepSummary(call: ToolCall): string {
  const messages = messagesOf(call);
  if (messages.length > 0) return threadTitle(messages, wordsOf(call)?.many);
  if (call.status === "completed") {
    const result = summarizeValue(call.output);
    if (result && !result.startsWith("[") && !result.startsWith("{")) return result;
  }
  return inputGist(call.input);
}

export function approveLabel(call: Pick<ToolCall, "target">, liveSteps?: readonly ToolCall[] | null): string {
  if (call.target === "client") return "Run";
  const held = countAwaitingApproval(liveSteps);
  return held > 1 ? `Approve all ${held}` : "Approve";
}

export const rejectLabel = (liveSteps?: readonly ToolCall[] | null): string =>
  countAwaitingApproval(liveSteps) > 1 ? "Reject all" : "Reject";

export type ToolApproval = { by?: string; via?: string; rule?: string; scope?: string; at?: string };

export function readApproval(value: unknown): ToolApproval | undefined {
  if (!isPlainRecord(value)) return undefined;
  const text = (key: string) => (typeof value[key] === "string" ? (value[key]) : undefined);
  return { by: text("by"), via: text("via"), rule: text("rule"), scope: text("scope"), at: text("at") };
}

export function approvalCaption(approval: ToolApproval, names: Readonly<Record<string, string>>): string {
  const known = approval.by !== undefined && Object.hasOwn(names, approval.by) ? names[approval.by] : undefined;
  const who = typeof known === "string" && known ? known : "a member";
  if (approval.via === "person") return `Approved by ${who}`;
  if (approval.via === "rule") return `Allowed by ${who}'s rule${approval.rule ? `: ${approval.rule}` : ""}`;
  return `Ran unattended: this ${approval.scope === "scene" ? "scene" : "job"} does not ask before writes`;
}
