// The texts and colours of the Coming-up views: who a step's face shows, what the done steps of a
// plan add up to, the quick times a wait or a queued message can move to, and a queued row's status.
import { clockTime, daysAheadLabel, personFromAddress, type PlanStep } from "./planModel";
import { isPlainRecord } from "../lib/records";
import type { QueuedMessage } from "./records";

const PALETTE = ["#4a86ee", "#2fae82", "#b0628f", "#c4873a", "#6f6bd9", "#3f9fb0"];
const FIXED: Record<string, string> = { you: "#565656", work: "#3a3a3a", quiet: "#3a3a3a", wait: "#3a3a3a" };

export function stepColor(key: string): string {
  const fixed = FIXED[key];
  if (fixed) return fixed;
  let hash = 0;
  for (let index = 0; index < key.length; index += 1) hash = (Math.imul(hash, 31) + key.charCodeAt(index)) | 0;
  return PALETTE[Math.abs(hash) % PALETTE.length];
}

export function stepGlyph(step: Pick<PlanStep, "kind" | "who" | "params">): string {
  const who = step.who;
  if (!who || who === "them") {
    if (step.kind === "wait") return step.params.on === "clock" ? "◷" : "✉";
    return "✦";
  }
  if (who === "you") return "You";
  const name = personFromAddress(who).replace(/^@/, "");
  const initials = /\s/.test(name)
    ? name
        .split(/\s+/)
        .filter(Boolean)
        .slice(0, 2)
        .map((word) => Array.from(word)[0] ?? "")
        .join("")
    : Array.from(name.split(".")[0] ?? "")
        .slice(0, 2)
        .join("");
  return initials.toUpperCase();
}

const timedOut = (step: PlanStep): boolean => isPlainRecord(step.call?.output) && step.call.output.timed_out === true;

function phraseOf(step: PlanStep): string {
  const who = step.who;
  switch (step.kind) {
    case "wait":
      if (timedOut(step)) return "no answer in time";
      if (step.params.on === "clock") return "the time came";
      return who && who !== "them" ? `${personFromAddress(who)} wrote` : "they replied";
    case "notify":
      return who === "you" ? "told you" : `messaged ${who ?? ""}`.trim();
    case "ask":
      return `asked ${who ?? ""}`.trim();
    case "send":
      if (who) return `sent to ${personFromAddress(who)}`;
      return step.title;
    default:
      return step.title;
  }
}

/** "3 lookups · sent to Jane Doe": quiet steps count together where the first of them stood. */
export function doneSummary(steps: readonly PlanStep[]): string {
  const quiet = steps.filter((step) => step.kind === "quiet").length;
  const phrases: string[] = [];
  let quietPlaced = false;
  for (const step of steps) {
    if (step.kind !== "quiet") phrases.push(phraseOf(step));
    else if (!quietPlaced) {
      phrases.push(`${quiet} lookup${quiet === 1 ? "" : "s"}`);
      quietPlaced = true;
    }
  }
  return phrases.join(" · ");
}

/** Up to three steps with different people (or kinds, for steps without one), in order. */
export function distinctFaces(steps: readonly PlanStep[]): PlanStep[] {
  const seen = new Set<string>();
  const faces: PlanStep[] = [];
  for (const step of steps) {
    const key = step.who ?? `kind:${step.kind}`;
    if (seen.has(key)) continue;
    seen.add(key);
    faces.push(step);
    if (faces.length === 3) break;
  }
  return faces;
}

export type QuickTime = { label: string; value: string };

const at = (now: Date, daysAhead: number, hour: number): Date =>
  new Date(now.getFullYear(), now.getMonth(), now.getDate() + daysAhead, hour, 0, 0, 0);

export function quickTimes(nowMs: number): QuickTime[] {
  const now = new Date(nowMs);
  const label = (time: Date) => `${daysAheadLabel(time, now)} ${clockTime(time)}`;
  const times: QuickTime[] = [{ label: "In 1 hour", value: "1h" }];
  const evening = at(now, 0, 19);
  if (evening.getTime() - nowMs > 30 * 60_000) times.push({ label: label(evening), value: evening.toISOString() });
  const morning = at(now, 1, 9);
  times.push({ label: label(morning), value: morning.toISOString() });
  const toMonday = (8 - now.getDay()) % 7 || 7;
  if (toMonday !== 1) {
    const monday = at(now, toMonday, 9);
    times.push({ label: label(monday), value: monday.toISOString() });
  }
  return times;
}

/** A local date-time typed into the picker, as a UTC instant, only when it lies ahead. */
export function pickedTime(local: string, nowMs: number): string | undefined {
  if (!local) return undefined;
  const time = new Date(local).getTime();
  return Number.isNaN(time) || time <= nowMs ? undefined : new Date(time).toISOString();
}

const HOLD_WORDS: Record<string, string> = {
  later: "later",
  waiting: "after the step above",
  stopped: "held · you stopped the turn",
  failed: "held · the turn failed",
};

export type QueueRowText = { time: string; files: string; status: string };

export function queueRowText(message: Pick<QueuedMessage, "hold" | "at" | "attachments">, nowMs: number): QueueRowText {
  const when = message.hold === "later" && message.at ? Date.parse(message.at) : Number.NaN;
  const time = Number.isNaN(when) ? "" : `${daysAheadLabel(when, nowMs)} ${clockTime(when)}`;
  const count = message.attachments ?? 0;
  const files = count === 0 ? "" : count === 1 ? "1 file" : `${count} files`;
  const status = [time || (message.hold ? (HOLD_WORDS[message.hold] ?? "") : ""), files].filter(Boolean).join(" · ");
  return { time, files, status };
}
