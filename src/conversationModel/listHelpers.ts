// Pure pieces of the message list: day labels, attachment kinds and names, the folding of failures
// that later work made moot, runs of identical calls, and durations measured on this page.
import type { ChatMessage, ToolCall } from "./records";

const DAY_MS = 86_400_000;

function localMidnight(date: Date): number {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
}

export function parseTime(time: string | null | undefined): Date | null {
  if (!time) return null;
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** "Today", "Yesterday", or the local date; an empty text for a time that does not parse. */
export function dayLabel(time: string | null | undefined, now: Date = new Date()): string {
  const date = parseTime(time);
  if (!date) return "";
  // Rounded, so a day of 23 or 25 hours around a clock change still counts as one day.
  const days = Math.round((localMidnight(now) - localMidnight(date)) / DAY_MS);
  if (days === 0) return "Today";
  if (days === 1) return "Yesterday";
  return (date.getFullYear() === now.getFullYear() ? formats().day : formats().dayYear).format(date);
}

// Formatters are made once: a long transcript formats thousands of times, and making one costs
// far more than formatting with it.
let cached: { day: Intl.DateTimeFormat; dayYear: Intl.DateTimeFormat; clock: Intl.DateTimeFormat; full: Intl.DateTimeFormat } | null = null;

export function formats() {
  cached ??= {
    day: new Intl.DateTimeFormat(undefined, { day: "numeric", month: "long" }),
    dayYear: new Intl.DateTimeFormat(undefined, { day: "numeric", month: "long", year: "numeric" }),
    clock: new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" }),
    full: new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" }),
  };
  return cached;
}

/** The local calendar day of a time, as a key for day dividers. */
export function dayKey(time: string | null | undefined): string | null {
  const date = parseTime(time);
  return date ? `${date.getFullYear()}-${date.getMonth()}-${date.getDate()}` : null;
}

export type FileKind = "image" | "video" | "audio" | "other";

const KINDS: [FileKind, RegExp][] = [
  ["image", /\.(png|jpe?g|gif|webp|hei[cf]|bmp|tiff?|svg|avif)$/],
  ["video", /\.(mp4|mov|webm|m4v|avi|mkv|ogv)$/],
  ["audio", /\.(mp3|m4a|wav|ogg|aac|flac|opus)$/],
];

const pathOf = (url: string) => url.split(/[?#]/, 1)[0];

export function fileKind(url: string): FileKind {
  const path = pathOf(url).toLowerCase();
  return KINDS.find(([, pattern]) => pattern.test(path))?.[0] ?? "other";
}

/** The `name` query parameter, else the last path segment (decoded when it can be), else "file". */
export function fileName(url: string): string {
  const query = url.includes("?") ? url.slice(url.indexOf("?") + 1).split("#", 1)[0] : "";
  const named = new URLSearchParams(query).get("name");
  if (named) return named;
  const segment = pathOf(url).split("/").pop() ?? "";
  if (!segment) return "file";
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

/** The address when it is an absolute http or https one: the only kind media and links load from. */
export function webUrl(url: string | null | undefined): string | null {
  if (!url) return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === "http:" || parsed.protocol === "https:" ? parsed.href : null;
  } catch {
    return null;
  }
}

export function topLevelCalls(message: Pick<ChatMessage, "parts">): ToolCall[] {
  return message.parts.flatMap((part) => (part.type === "tool" && !part.tool.parentId ? [part.tool] : []));
}

export function isEarlyProgramFailure(call: ToolCall): boolean {
  return (
    call.name === "run_program" &&
    call.status === "failed" &&
    (call.error ?? "").startsWith("run_program failed before any tool operations ran")
  );
}

/** Failures that a later call of the same list went past, and programs that never got going. */
export function foldedFailures(calls: readonly ToolCall[]): Set<string> {
  const folded = new Set<string>();
  calls.forEach((call, index) => {
    if ((call.status === "failed" && index < calls.length - 1) || isEarlyProgramFailure(call)) folded.add(call.id);
  });
  return folded;
}

/** Over the shown transcript: the failed calls that later work within the same exchange superseded. */
export function supersededFailures(messages: readonly ChatMessage[]): Set<string> {
  const result = new Set<string>();
  const groups: ToolCall[][][] = [];
  let group: ToolCall[][] = [];
  for (const message of messages) {
    if (message.role === "user") {
      groups.push(group);
      group = [];
      continue;
    }
    const calls = topLevelCalls(message);
    if (calls.length) group.push(calls);
  }
  groups.push(group);
  for (const members of groups) {
    if (members.length === 1) {
      for (const id of foldedFailures(members[0])) result.add(id);
      continue;
    }
    members.forEach((calls, index) => {
      const last = index === members.length - 1;
      for (const call of calls) {
        if (last ? isEarlyProgramFailure(call) : call.status === "failed") result.add(call.id);
      }
    });
  }
  return result;
}

export type RepeatGroup = { first: ToolCall; count: number };

/** Completed calls with the same name and input in a row are one group. */
export function groupRepeats(calls: readonly ToolCall[]): RepeatGroup[] {
  const groups: RepeatGroup[] = [];
  for (const call of calls) {
    const last = groups.at(-1);
    if (
      last &&
      last.first.status === "completed" &&
      call.status === "completed" &&
      last.first.name === call.name &&
      JSON.stringify(last.first.input) === JSON.stringify(call.input)
    ) {
      last.count++;
    } else {
      groups.push({ first: call, count: 1 });
    }
  }
  return groups;
}

const durations = new Map<string, { start: number; duration?: number }>();

/** How long a call took as this page saw it; the table lives as long as the page. */
export function stepDuration(callId: string, status: string, now: number = Date.now()): number | undefined {
  let entry = durations.get(callId);
  if (status === "running" && !entry) durations.set(callId, { start: now });
  if (status === "completed" || status === "failed") {
    if (!entry) durations.set(callId, (entry = { start: now }));
    entry.duration ??= now - entry.start;
  }
  return durations.get(callId)?.duration;
}

export const TOOL_PROVIDER_PREFIXES: readonly string[] = [
  "google_search_console",
  "google_calendar",
  "google_sheets",
  "google_drive",
  "openai_codex",
  "claude_code",
  "sap_successfactors",
  "sap_fieldglass",
  "sap_integration_suite",
  "sap_s4hana",
  "tovrel",
  "github",
  "gmail",
  "slack",
  "outlook",
  "sharepoint",
  "onedrive",
  "google",
  "postgres",
  "redis",
  "stripe",
  "s3",
  "cloudflare",
  "render",
  "vercel",
  "flyio",
  "shopify",
  "linear",
  "jira",
  "figma",
  "notion",
  "airtable",
  "hubspot",
  "salesforce",
  "zapier",
].sort((a, b) => b.length - a.length);

/** Any value as readable text: a text as it is, else indented JSON, else its plain text form. */
export function jsonText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value, null, 2) ?? String(value);
  } catch {
    return String(value);
  }
}

export const isQuestionCall = (call: ToolCall) => call.card?.as === "question";
export const isSignInCall = (call: ToolCall) => call.card?.as === "sign_in";
