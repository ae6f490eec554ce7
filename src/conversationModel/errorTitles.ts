// Failures arrive as raw texts, often a status code with a provider's JSON body behind it. These
// rules give them a short heading and a readable message; the raw text stays one click away.
// Tool results are summarised in one line by the same module.
import { isPlainRecord } from "../lib/records";
import type { ToolCall } from "./records";

export type ErrorInfo = { title: string; message: string; raw: string; isClean: boolean; tone?: "status" };

const STATUS_MARKER = /^\[?[A-Za-z0-9_/.-]+\]?\s*\d{3}\b/;
const LEADING_CODE = /^(\d{3})\b/;

const HEADINGS: [(code: number | undefined, text: string) => boolean, string][] = [
  [(c, t) => c === 429 || t.includes("quota") || /rate.?limit/.test(t) || t.includes("resource_exhausted"), "Rate limit reached"],
  [(c, t) => c === 402 || t.includes("credit"), "Out of credits"],
  [(c, t) => c === 401 || c === 403 || ["unauthor", "api key", "permission"].some((w) => t.includes(w)), "Authentication failed"],
  [(c, t) => c === 404 || t.includes("not found"), "Not found"],
  [(c, t) => c === 408 || t.includes("timed out") || t.includes("timeout"), "Timed out"],
  [(c, t) => c === 529 || t.includes("overloaded"), "Provider overloaded"],
  [(c, t) => (c !== undefined && c >= 500) || t.includes("unavailable") || t.includes("high demand"), "Provider unavailable"],
  [(c, t) => c === 400 || t.includes("invalid") || t.includes("bad request"), "Invalid request"],
];

export function errorHeading(code: number | null | undefined, message: string, tag?: string | null): string {
  const text = message.toLowerCase();
  const heading = HEADINGS.find(([rule]) => rule(code ?? undefined, text))?.[1] ?? "Error";
  return tag ? `${heading} · ${tag}` : heading;
}

const present = (value: unknown) => value !== undefined && value !== null;

export function errorTitle(text: string | null | undefined): ErrorInfo {
  const raw = (text ?? "").trim();
  if (/^cancell?ed$/i.test(raw)) {
    return { title: "Stopped", message: "The turn was cancelled before a reply finished.", raw, isClean: true, tone: "status" };
  }
  if (!raw.includes("{") && !STATUS_MARKER.test(raw)) return { title: "Couldn't complete", message: raw, raw, isClean: true };

  let rest = raw;
  let tag: string | undefined;
  const bracketed = /^\[([^\]]*)\]\s*/.exec(rest);
  if (bracketed) {
    tag = bracketed[1];
    rest = rest.slice(bracketed[0].length);
  }
  let code: number | undefined;
  const leading = LEADING_CODE.exec(rest);
  if (leading) code = Number(leading[1]);
  let message = "";
  const brace = rest.indexOf("{");
  if (brace >= 0) {
    try {
      const body: unknown = JSON.parse(rest.slice(brace));
      if (isPlainRecord(body)) {
        const error = isPlainRecord(body.error) ? body.error : {};
        const found = [error.message, body.message, error.type].find(present);
        if (found !== undefined) message = typeof found === "string" ? found : JSON.stringify(found);
        if (code === undefined) {
          const given = present(error.code) ? error.code : error.status;
          if (present(given) && Number.isFinite(Number(given))) code = Number(given);
        }
      }
    } catch {
      // Not JSON after all: the words before the body are the message.
    }
  }
  if (!message) message = rest.replace(/^\d{3}\b\s*/, "").split(" :: ", 1)[0].split("{", 1)[0].trim();
  return { title: errorHeading(code, message, tag), message: message || raw, raw, isClean: false };
}

/** The address of the service's billing page; none unless the base is a web address. */
export function creditsUrl(baseUrl: string | null | undefined, authToken?: string | null, sceneId?: string | null): string | null {
  const base = baseUrl ?? "";
  try {
    const protocol = new URL(base).protocol;
    if (protocol !== "http:" && protocol !== "https:") return null;
  } catch {
    return null;
  }
  const query = new URLSearchParams();
  if (authToken) query.set("token", authToken);
  if (sceneId) query.set("scene_id", sceneId);
  const search = query.toString();
  return `${base}/account${search ? `?${search}` : ""}`;
}

/** White space collapsed and the text cut to the limit, never inside a character. */
export function clipText(text: string, limit = 80): string {
  const chars = Array.from(text.replace(/\s+/g, " ").trim());
  return chars.length > limit ? `${chars.slice(0, limit - 1).join("")}…` : chars.join("");
}

const nonBlank = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";
const asLabel = (key: string) => key.replace(/[_-]+/g, " ").trim().toLowerCase();

const TEXT_KEYS = ["summary", "result", "message", "text", "title", "name", "url", "id"];
const LIST_KEYS = ["results", "items", "rows", "assets", "messages", "threads", "files", "builds", "versions", "screenshots", "calls", "jobs", "spans", "data"];
const NESTED_KEYS = ["data", "result", "response", "payload", "body"];
const COUNT_KEYS = ["count", "total", "total_items", "totalItems", "length", "size"];
const PICK_KEYS = ["title", "name", "summary", "message", "text", "url", "id"];

function listSummary(list: unknown[], label: string, depth: number): string {
  if (list.length === 0) return "";
  let pick = "";
  for (const entry of list) {
    if (isPlainRecord(entry)) {
      const key = PICK_KEYS.find((k) => nonBlank(entry[k]));
      if (key) pick = clipText(entry[key] as string, 48);
    }
    if (!pick && depth < 2) pick = summarize(entry, depth + 1);
    if (pick) break;
  }
  return clipText(`${list.length} ${label}${pick ? ` · ${pick}` : ""}`);
}

function summarize(value: unknown, depth: number): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return clipText(value);
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  if (Array.isArray(value)) return listSummary(value, "items", depth);
  if (!isPlainRecord(value) || depth > 3) return "";
  if (Array.isArray(value.content)) {
    const entry = (value.content as unknown[]).find((item) => isPlainRecord(item) && item.type === "text" && nonBlank(item.text));
    if (isPlainRecord(entry)) return clipText(entry.text as string);
  }
  const textKey = TEXT_KEYS.find((k) => nonBlank(value[k]));
  if (textKey) return clipText(value[textKey] as string);
  const listKey = LIST_KEYS.find((k) => Array.isArray(value[k]));
  if (listKey) return listSummary(value[listKey] as unknown[], listKey === "data" ? "items" : asLabel(listKey), depth);
  for (const key of NESTED_KEYS) {
    const nested = value[key];
    if (!isPlainRecord(nested)) continue;
    const summary = summarize(nested, depth + 1);
    if (summary) return summary;
  }
  const countKey = COUNT_KEYS.find((k) => typeof value[k] === "number" && Number.isFinite(value[k]));
  if (countKey) return `${value[countKey] as number} ${typeof value.type === "string" ? asLabel(value.type) : "items"}`;
  return "";
}

/** A one-line summary of any JSON value, possibly empty. */
export function summarizeValue(value: unknown): string {
  return summarize(value, 0);
}

const PREFERRED_BINDING = /summary|result|answer|report|message|conclusion/i;

/** A plan's one-line result, read from the bindings of its output. */
export function programResult(output: unknown): string {
  if (!isPlainRecord(output)) return summarizeValue(output);
  const bindings = Object.entries(isPlainRecord(output.bindings) ? output.bindings : {});
  const texts = bindings.filter(([, value]) => nonBlank(value));
  const chosen = texts.filter(([name]) => PREFERRED_BINDING.test(name)).at(-1) ?? texts.at(-1);
  if (chosen) return clipText(chosen[1] as string);
  for (const [, value] of [...bindings].reverse()) {
    const summary = summarizeValue(value);
    if (summary) return summary;
  }
  const unbound: unknown[] = Array.isArray(output.unbound) ? (output.unbound as unknown[]) : [];
  for (const value of [...unbound].reverse()) {
    const summary = summarizeValue(value);
    if (summary) return summary;
  }
  const lists = bindings
    .filter(([, value]) => Array.isArray(value) && value.length > 0)
    .map(([name, value]) => `${(value as unknown[]).length} ${name.replace(/_/g, " ")}`);
  return lists.length ? clipText(lists.join(" · ")) : "";
}

/** The result of the last completed step that has one. */
export function lastStepResult(steps: readonly ToolCall[]): string {
  for (const step of [...steps].reverse()) {
    if (step.status !== "completed") continue;
    const summary = summarizeValue(step.output);
    if (summary) return summary;
  }
  return "";
}
