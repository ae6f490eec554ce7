// Text and mail helpers shared by the message cards, the result faces and the mail thread view.

export { countPeople, lastParagraph } from "./text";

export type ToolMessage = { from?: string; to?: string; subject?: string; body?: string; date?: string };

const isText = (value: unknown): value is string => typeof value === "string";

export function rowCountOf(output: unknown): number | undefined {
  if (!output || typeof output !== "object") return undefined;
  const record = output as Record<string, unknown>;
  const data = record.data as Record<string, unknown> | undefined;
  if (data && typeof data === "object" && typeof data.rowCount === "number") return data.rowCount;
  if (typeof record.rowCount === "number") return record.rowCount;
  if (isText(record.content)) {
    try {
      const parsed = JSON.parse(record.content) as Record<string, unknown> | null;
      if (parsed && typeof parsed.rowCount === "number") return parsed.rowCount;
      if (parsed && Array.isArray(parsed.rowsAffected) && typeof parsed.rowsAffected[0] === "number") return parsed.rowsAffected[0];
    } catch {
      // Content that is not JSON tells no count.
    }
  }
  return undefined;
}

/** A text cut to a length, its last character an ellipsis. */
export function cutText(text: string, length: number): string {
  return text.length > length ? `${text.slice(0, length - 1).trimEnd()}…` : text;
}

export function firstLine(text: string): string {
  const line = (text.split(/\r?\n/)[0] ?? "").trim();
  return line.length > 200 ? `${line.slice(0, 199)}…` : line;
}

export const subjectKey = (subject: string | null | undefined): string =>
  (subject ?? "")
    .replace(/^(?:\s*(?:re|fw|fwd|aw|wg)\s*:)+/i, "")
    .trim()
    .toLowerCase();

export function sameThread(messages: readonly ToolMessage[]): boolean {
  if (messages.length === 0) return false;
  const key = subjectKey(messages[0].subject);
  return messages.every((message) => subjectKey(message.subject) === key);
}

export function addressName(address: string): string {
  const named = /^\s*"?([^"<]*?)"?\s*<[^>]*>\s*$/.exec(address);
  if (named && named[1].trim()) return named[1].trim();
  return address.replace(/[<>]/g, "").trim();
}

export function splitAddresses(list: string | null | undefined): string[] {
  const parts: string[] = [];
  let current = "";
  let quoted = false;
  for (const char of list ?? "") {
    if (char === '"') quoted = !quoted;
    if (char === "," && !quoted) {
      parts.push(current);
      current = "";
    } else current += char;
  }
  parts.push(current);
  return parts.filter((part) => part.trim());
}

export const addressNames = (list: string | null | undefined): string[] => splitAddresses(list).map(addressName).filter(Boolean);
export const addressNamesText = (list: string | null | undefined): string => addressNames(list).join(", ");

export function initialOf(text: string | null | undefined): string {
  const first = /[\p{L}\p{N}]/u.exec(text ?? "");
  return first ? first[0].toUpperCase() : "?";
}

export function shortMailDate(value: string | number | Date | null | undefined, now: Date = new Date()): string {
  if (value === null || value === undefined || value === "") return "";
  const when = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(when.getTime())) return "";
  if (when.toDateString() === now.toDateString()) return when.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
  return when.toLocaleDateString(undefined, {
    month: "short",
    day: "numeric",
    ...(when.getFullYear() === now.getFullYear() ? {} : { year: "numeric" }),
  });
}

const HEADER_AFTER_FROM = /^(Sent|Date|To|Subject|Gesendet|Datum|An|Betreff): /;

function startsQuote(lines: string[], index: number): boolean {
  const line = lines[index].trim();
  if (line.startsWith(">")) return true;
  if (/^On\b.*\bwrote:$/.test(line)) return true;
  if (/^Am\b.*\bschrieb\b.*:$/.test(line)) return true;
  if (/^-{2,}\s*(original message|forwarded message|ursprüngliche nachricht)/i.test(line)) return true;
  if (/^(From|Von): /.test(line)) return lines.slice(index + 1, index + 5).some((next) => HEADER_AFTER_FROM.test(next.trim()));
  return false;
}

/** A mail body's own words and the quoted tail a reply carries below them. */
export function splitQuoted(body: string): { own: string; quoted: string } {
  const lines = body.split(/\r?\n/);
  const at = lines.findIndex((_, index) => startsQuote(lines, index));
  const own = at < 0 ? "" : lines.slice(0, at).join("\n");
  if (at < 0 || !own.trim()) return { own: body.trim(), quoted: "" };
  return { own: own.trim(), quoted: lines.slice(at).join("\n").trim() };
}

const SPACED_ELEMENTS = "p, div, br, li, tr, h1, h2, h3";

/** The words of an HTML text. The parser builds an inert document: nothing in it loads or runs. */
export function htmlToText(text: string): string {
  if (!text.includes("<") || typeof DOMParser === "undefined") return text;
  const document = new DOMParser().parseFromString(text, "text/html");
  for (const element of document.querySelectorAll(SPACED_ELEMENTS)) element.after(" ");
  return (document.body.textContent ?? "").replace(/\s+/g, " ").trim();
}
