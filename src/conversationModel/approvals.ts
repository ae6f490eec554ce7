// Which calls wait for a person's approval, and the prefix rule an "approve always" may send.
import type { ToolCall } from "./records";

export const awaitsApproval = (call: Pick<ToolCall, "status" | "awaits">): boolean =>
  call.status === "suspended" && call.awaits?.form === "approve";

export const awaitsSecretOrEvent = (call: Pick<ToolCall, "awaits">): boolean =>
  call.awaits?.form === "secret" || call.awaits?.form === "event";

export const countAwaitingApproval = (calls: readonly ToolCall[] | null | undefined): number =>
  (calls ?? []).filter(awaitsApproval).length;

/**
 * Whether a suspended call shows its own Approve and Reject. A program run on this computer is
 * approved step by step; one whose suspended steps wait for something else (a secret, an event)
 * has nothing for the person to approve.
 */
export function showsProgramApproval(call: Pick<ToolCall, "name" | "target">, steps: readonly ToolCall[] = []): boolean {
  if (call.name !== "run_program") return true;
  if (call.target === "client") return false;
  const suspended = steps.some((step) => step.status === "suspended");
  return !(suspended && !steps.some(awaitsApproval));
}

const PREFIX_FIELDS = ["command", "cmd", "script", "query", "sql"];
/** A program or statement word: no shell punctuation, no wildcard, not an option. */
const PLAIN_WORD = /^[A-Za-z0-9_./][A-Za-z0-9_./-]*$/;

/**
 * The first word of the command-like field that a prefix rule would match. Taken from the input
 * being approved, and only when it is a plain word: a rule for "ls;" or "--" would allow far more
 * than the person saw.
 */
export function alwaysPrefix(input: Record<string, unknown>): { field: string; prefix: string } | undefined {
  for (const field of PREFIX_FIELDS) {
    const value = input[field];
    if (typeof value !== "string") continue;
    const word = value.trim().split(/\s+/)[0];
    if (!word) continue;
    return PLAIN_WORD.test(word) ? { field, prefix: word } : undefined;
  }
  return undefined;
}
