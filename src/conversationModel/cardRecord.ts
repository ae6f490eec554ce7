// The card a tool call carries, as the service sends it, and the reading of the draft values it
// names: the card names keys of the call's input, never the values themselves.
import type { ToolCall } from "./records";

export type CardShown = {
  send?: string;
  receive?: string;
  total?: string;
  fee?: string;
  rate?: string;
  delivery?: string;
  reference?: string;
  to?: string;
  recipientAccount?: string;
  site?: string;
  says?: string;
  refused?: unknown;
};
export type CardChoice = { field: string; on: string; off: string };
export type HandoffApp = { id: string; label: string; url: string };

export type CardSpec = {
  as?: string;
  to?: string;
  toText?: string;
  cc?: string;
  bcc?: string;
  from?: string;
  subject?: string;
  body?: string | string[];
  attachments?: string;
  saves?: boolean;
  choice?: CardChoice;
  sentBy?: string;
  via?: string;
  apps?: HandoffApp[];
  waitsForReply?: boolean;
  shown?: CardShown;
};

export type ToolFormat = { media?: string; textOf?: string };
export type ToolFormats = Record<string, ToolFormat | undefined>;

/** Sent with an approval so the same kind of call is not asked about again. */
export type AlwaysRule = { scope: "job" | "scene"; field?: string; prefix?: string };

export const cardOf = (call: Pick<ToolCall, "card">): CardSpec => (call.card ?? {});
export const formatsOf = (call: Pick<ToolCall, "formats">): ToolFormats => (call.formats ?? {}) as ToolFormats;

/** What the service read itself, overlaid by the agent's arguments. */
export function cardValues(call: Pick<ToolCall, "card" | "input">): Record<string, unknown> {
  return { ...(cardOf(call).shown ?? {}), ...(call.input ?? {}) };
}

export function valueText(values: Record<string, unknown>, key: string | undefined): string {
  if (!key) return "";
  const value = values[key];
  if (Array.isArray(value))
    return value
      .filter((member): member is string => typeof member === "string")
      .join(", ")
      .trim();
  return typeof value === "string" ? value.trim() : "";
}

export const toolValueText = (call: Pick<ToolCall, "card" | "input">, key: string | undefined): string =>
  valueText(cardValues(call), key);

export const trimmedText = (value: unknown): string => (typeof value === "string" ? value.trim() : "");

export function bodyKeys(card: CardSpec): string[] {
  if (typeof card.body === "string") return [card.body];
  return Array.isArray(card.body) ? card.body.filter((key) => typeof key === "string") : [];
}

export const cardTextKeys = (card: CardSpec): string[] => [...(card.subject ? [card.subject] : []), ...bodyKeys(card)];

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

function nameOfAddress(text: string): string {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return text;
  }
  const named = url.searchParams.get("name");
  if (named) return named;
  const last = url.pathname.split("/").filter(Boolean).at(-1);
  return last ? decodeSegment(last) : url.host;
}

function attachmentName(member: unknown): string {
  if (typeof member === "string") return member.startsWith("⟨") ? member : nameOfAddress(member);
  if (member && typeof member === "object") {
    const { filename, name, url } = member as Record<string, unknown>;
    if (typeof filename === "string" && filename) return filename;
    if (typeof name === "string" && name) return name;
    if (typeof url === "string") return nameOfAddress(url);
  }
  return "";
}

export function attachmentNames(value: unknown): string[] {
  if (value === null || value === undefined || value === "") return [];
  const members = Array.isArray(value) ? value : [value];
  return members.map(attachmentName).filter(Boolean);
}

export function keyLabel(key: string): string {
  const spaced = key
    .replace(/([a-z])([A-Z])/g, "$1 $2")
    .replace(/[_-]+/g, " ")
    .toLowerCase();
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function errorLine(error: string): string {
  return (error.split("\n")[0] ?? "").replace(/^[A-Za-z0-9_.]+: Error: /, "");
}

export function timeOfDay(iso: string | null | undefined): string | undefined {
  if (!iso) return undefined;
  const when = new Date(iso);
  if (Number.isNaN(when.getTime())) return undefined;
  return when.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
}

export const metaLine = (iso: string | null | undefined, extra?: string): string =>
  [timeOfDay(iso), extra].filter(Boolean).join(" · ");
