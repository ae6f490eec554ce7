// A glance: the compact, typed summary of a cell's latest result, cut to the room it is shown in
// (a small card or the sheet), and the way back from a glance to a preview the cell viewer draws.
import { markdownLine } from "../lib/markdownLine";
import { isPlainRecord } from "../lib/records";
import type { Preview } from "../conversationModel/faces";

export type GlancePicture = {
  url: string;
  tile: boolean;
  title?: string;
  fills?: boolean;
  map?: boolean;
  caption?: string;
  places?: { title: string; note?: string }[];
};
export type GlanceBadge = { text: string; color?: string };
export type GlanceItem = { title: string; note?: string; badge?: GlanceBadge };
export type GlanceField = { key: string; value: string; section?: string };
export type GlanceSource = { title: string; site: string; url: string; note?: string };
export type GlanceEvent = { title: string; when: string; where?: string; color?: string };
export type DayBadge = { weekday: string; day: number; month: string };
export type PullState = "open" | "merged" | "closed" | "draft";

export type Glance =
  | ({ kind: "picture" } & GlancePicture)
  | { kind: "rows"; rows: string[][]; total: number }
  | { kind: "list"; items: GlanceItem[]; total?: number; noun?: string }
  | { kind: "fields"; title?: string; lead?: { value: string; label: string }; rows: GlanceField[]; total?: number; noun?: string }
  | { kind: "sources"; query?: string; label?: string; items: GlanceSource[]; total: number }
  | { kind: "message"; who: string; subject: string; when?: string; words?: string; total?: number }
  | {
      kind: "pull";
      state: PullState;
      title: string;
      number?: number;
      statusLabel?: string;
      branch?: string;
      additions?: number;
      deletions?: number;
      url?: string;
    }
  | {
      kind: "diff";
      title: string;
      sha?: string;
      additions?: number;
      deletions?: number;
      files?: number;
      lines: { sign: "+" | "-" | " "; text: string }[];
    }
  | { kind: "page"; head?: string; text: string }
  | { kind: "lines"; lines: string[] }
  | { kind: "number"; value: string; label?: string }
  | { kind: "agenda"; day: DayBadge; events: GlanceEvent[]; more?: number; nothing?: string; one?: boolean }
  | { kind: "did"; lines: string[] };

export type GlanceKind = Glance["kind"];
export type GlanceOf<K extends GlanceKind> = Extract<Glance, { kind: K }>;

export type GlanceBudget = {
  rowChars: number;
  rows: number;
  fields: number;
  events: number;
  sources: number;
  items: number;
  lines: number;
  words: number;
  did: number;
};

export const cardBudget: GlanceBudget = { rowChars: 16, rows: 6, fields: 4, events: 2, sources: 3, items: 4, lines: 8, words: 240, did: 3 };
export const sheetBudget: GlanceBudget = { rowChars: 44, rows: 20, fields: 40, events: 40, sources: 20, items: 20, lines: 40, words: 4000, did: 40 };

const MAIL_PROVIDERS = new Set(["gmail", "outlook"]);

const isText = (value: unknown): value is string => typeof value === "string";
const nonBlank = (value: unknown): string | undefined => (isText(value) && value.trim() !== "" ? value.trim() : undefined);
const asNumber = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);
const records = (value: unknown): Record<string, unknown>[] => (Array.isArray(value) ? value.filter(isPlainRecord) : []);
function cellText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "bigint") return String(value);
  return JSON.stringify(value) ?? "";
}

/** "gmail/thread" → ["gmail", "thread"]; the kind is everything after the first "/". */
function splitType(type: string | undefined): [string, string] {
  const at = (type ?? "").indexOf("/");
  return at < 0 ? [type ?? "", ""] : [type!.slice(0, at), type!.slice(at + 1)];
}

export const isMailListType = (type: string | undefined): boolean => {
  const [provider, kind] = splitType(type);
  return MAIL_PROVIDERS.has(provider) && (kind === "search" || kind === "thread");
};

/** A colour as bare hex digits, only in a form CSS reads as a colour, so a style never takes other text. */
export function hexColour(value: unknown, lengths: readonly number[] = [3, 4, 6, 8]): string | undefined {
  if (!isText(value)) return undefined;
  const digits = value.trim().replace(/^#/, "");
  return /^[0-9a-f]+$/i.test(digits) && lengths.includes(digits.length) ? digits : undefined;
}

const isCardBudget = (budget: GlanceBudget): boolean => JSON.stringify(budget) === JSON.stringify(cardBudget);

const cut = (text: string, length: number): string => (text.length > length ? `${text.slice(0, Math.max(0, length - 1)).trimEnd()}…` : text);

// --- dates -------------------------------------------------------------------------------------

function readDate(value: unknown): Date | undefined {
  if (!isText(value) && typeof value !== "number") return undefined;
  if (isText(value) && /^\d{4}-\d{2}-\d{2}$/.test(value)) {
    const [year, month, day] = value.split("-").map(Number);
    return new Date(year, month - 1, day);
  }
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? undefined : date;
}

const sameDay = (a: Date, b: Date): boolean => a.toDateString() === b.toDateString();
const clock = (date: Date): string => date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
const monthDay = (date: Date): string => date.toLocaleDateString(undefined, { month: "short", day: "numeric" });

export function dayBadge(date: Date, now: Date = new Date()): DayBadge {
  return {
    weekday: sameDay(date, now) ? "Today" : date.toLocaleDateString(undefined, { weekday: "short" }),
    day: date.getDate(),
    month: date.toLocaleDateString(undefined, { month: "short" }),
  };
}

export type CalendarEvent = { title: string; start: Date; end?: Date; allDay: boolean; where?: string; color?: string };

export function readEvent(raw: Record<string, unknown>): CalendarEvent | undefined {
  const title = nonBlank(raw.title);
  const start = readDate(raw.start_date);
  if (!title || !start) return undefined;
  const end = readDate(raw.end_date);
  const allDay = raw.is_all_day === true || (isText(raw.start_date) && raw.start_date.length === 10);
  const where = nonBlank(raw.location);
  const color = hexColour(raw.color, [6]);
  return { title, start, ...(end ? { end } : {}), allDay, ...(where ? { where } : {}), ...(color ? { color } : {}) };
}

/** The time an event shows in an agenda, with the day spelt out when it is not the agenda's own day. */
export function agendaTime(event: CalendarEvent, firstDay: Date): string {
  const prefix = sameDay(event.start, firstDay)
    ? ""
    : `${event.start.toLocaleDateString(undefined, { weekday: "short" })} ${event.start.getDate()}${event.allDay ? "" : ", "}`;
  if (event.allDay) return prefix || "All day";
  return `${prefix}${clock(event.start)}`;
}

/** The span of a single event. */
export function eventSpan(event: CalendarEvent): string {
  if (event.allDay) {
    if (event.end) {
      const last = new Date(event.end.getTime() - 1);
      if (!sameDay(last, event.start)) return `Until ${monthDay(last)}`;
    }
    return "All day";
  }
  if (!event.end) return clock(event.start);
  return `${clock(event.start)} – ${sameDay(event.start, event.end) ? clock(event.end) : monthDay(event.end)}`;
}

// --- previews to glances ------------------------------------------------------------------------

function tableGlance(preview: Preview, budget: GlanceBudget): Glance | undefined {
  const all = (Array.isArray(preview.data.rows) ? preview.data.rows : []).filter(Array.isArray) as unknown[][];
  if (all.length === 0) return undefined;
  const rows = all.map((row) => row.map(cellText));
  const shown = rows.slice(0, budget.rows);
  const columns = Math.max(...shown.map((row) => row.length));
  const width = (column: number) => Math.max(0, ...shown.map((row) => (row[column] ?? "").length));
  const widths = Array.from({ length: columns }, (_, column) => width(column));
  if (columns >= 2 && widths[1] <= 6) widths[0] = Math.min(widths[0], budget.rowChars - widths[1] - 1);
  let used = 0;
  let fit = 0;
  for (const [column, w] of widths.entries()) {
    const cost = w + (column > 0 ? 1 : 0);
    if (used + cost > budget.rowChars) break;
    used += cost;
    fit += 1;
  }
  fit = Math.max(fit, 1);
  const total = asNumber(preview.data.total_rows) ?? rows.length;
  return { kind: "rows", rows: shown.map((row) => Array.from({ length: fit }, (_, column) => row[column] ?? "")), total };
}

function shortWhen(value: unknown, now: Date): string | undefined {
  const date = readDate(value);
  if (!date) return undefined;
  return sameDay(date, now) ? clock(date) : monthDay(date);
}

function siteOf(url: string): string | undefined {
  try {
    return new URL(url).hostname.replace(/^www\./, "") || undefined;
  } catch {
    return undefined;
  }
}

function listGlance(preview: Preview, budget: GlanceBudget, now: Date): Glance | undefined {
  const data = preview.data;
  const items = records(data.items);
  const totalOf = (count: number) => asNumber(data.totalItems) ?? count;
  if (isCardBudget(budget) && isMailListType(preview.assetRef.type)) {
    const item = splitType(preview.assetRef.type)[1] === "thread" ? items.at(-1) : items[0];
    const who = nonBlank(item?.subtitle);
    const subject = nonBlank(item?.title);
    if (!item || (!who && !subject)) return undefined;
    const when = shortWhen(item.detail, now);
    const words = nonBlank(item.snippet) ?? nonBlank(item.content);
    const total = totalOf(items.length);
    return {
      kind: "message",
      who: who ?? "",
      subject: subject ?? "",
      ...(when ? { when } : {}),
      ...(words ? { words: markdownLine(words) } : {}),
      ...(total > 1 ? { total } : {}),
    };
  }
  const sourced = items.flatMap((item): GlanceSource[] => {
    const url = nonBlank(item.url);
    const title = nonBlank(item.title);
    const site = url ? siteOf(url) : undefined;
    if (!url || !title || !site) return [];
    const note = [item.content, item.snippet, item.subtitle].map(nonBlank).find(Boolean);
    return [{ title, site, url, ...(note ? { note: markdownLine(note) } : {}) }];
  });
  if (new Set(sourced.map((source) => source.site)).size >= 2) {
    const query = nonBlank(preview.fields?.query);
    return {
      kind: "sources",
      ...(query ? { query } : {}),
      ...(preview.view ? { label: preview.view } : {}),
      items: sourced.slice(0, budget.sources),
      total: totalOf(sourced.length),
    };
  }
  const listed = items.flatMap((item): GlanceItem[] => {
    const title = nonBlank(item.title);
    if (!title || title === "(unnamed)") return [];
    const note = [item.snippet, item.subtitle].map(nonBlank).find(Boolean);
    const badge = isPlainRecord(item.badge) ? item.badge : undefined;
    const badgeText = nonBlank(badge?.text);
    return [
      {
        title,
        ...(note ? { note: markdownLine(note) } : {}),
        ...(badgeText ? { badge: { text: badgeText, ...(hexColour(badge?.color) ? { color: hexColour(badge?.color) } : {}) } } : {}),
      },
    ];
  });
  if (listed.length === 0) return undefined;
  const noun = nonBlank(data.noun);
  return { kind: "list", items: listed.slice(0, budget.items), total: totalOf(listed.length), ...(noun ? { noun } : {}) };
}

function mapGlance(preview: Preview, budget: GlanceBudget): Glance | undefined {
  const places = mapPlaces(preview);
  if (places.length === 0) return undefined;
  return { kind: "list", items: places.slice(0, budget.items), total: places.length };
}

export function mapPlaces(preview: Preview): { title: string; note?: string }[] {
  return records(preview.data.pins).flatMap((pin) => {
    const title = nonBlank(pin.title);
    const note = nonBlank(pin.subtitle);
    return title ? [{ title, ...(note ? { note } : {}) }] : [];
  });
}

/** Text that is really data: an object or a list of objects written out. */
const looksLikeJson = (text: string): boolean => /^\s*(\{\s*"|\[\s*[{"[])/.test(text);

function documentGlance(preview: Preview, cellName: string, budget: GlanceBudget): Glance | undefined {
  const data = preview.data;
  const [provider, kind] = splitType(preview.assetRef.type);
  const fields = preview.fields;
  if (provider === "github" && (kind === "diff" || kind === "commit") && fields) {
    const lines = records(fields.hunks).flatMap((hunk): GlanceOf<"diff">["lines"] => {
      const sign = hunk.sign;
      return (sign === "+" || sign === "-" || sign === " ") && isText(hunk.text) && hunk.text !== "" ? [{ sign, text: hunk.text }] : [];
    });
    const sha = nonBlank(fields.sha);
    const additions = asNumber(fields.additions);
    const deletions = asNumber(fields.deletions);
    const files = asNumber(fields.files);
    return {
      kind: "diff",
      title: nonBlank(fields.title) ?? nonBlank(preview.assetRef.name) ?? "Diff",
      ...(sha ? { sha } : {}),
      ...(additions !== undefined ? { additions } : {}),
      ...(deletions !== undefined ? { deletions } : {}),
      ...(files !== undefined ? { files } : {}),
      lines: lines.slice(0, budget.lines),
    };
  }
  const content = isText(data.content) ? data.content : "";
  if (content.trim() === "" || preview.assetRef.type === "json" || looksLikeJson(content)) return undefined;
  if (data.mono === true) {
    const lines = content.split(/\r?\n/).filter((line) => line.trim() !== "");
    return { kind: "lines", lines: lines.slice(-budget.lines) };
  }
  const title = nonBlank(data.title);
  let text = markdownLine(content);
  if (cellName && text.startsWith(cellName)) text = text.slice(cellName.length).trim();
  return { kind: "page", ...(title && title !== cellName ? { head: title } : {}), text: cut(text, budget.words) };
}

function registrableDomain(url: string): string | undefined {
  const host = siteOf(url);
  return host ? host.split(".").slice(-2).join(".") : undefined;
}

function keyValueGlance(preview: Preview, cellName: string, budget: GlanceBudget): Glance | undefined {
  const data = preview.data;
  const pairs = records(data.pairs);
  const footer = records(data.footer);
  const emphasised = footer.find((entry) => entry.emphasized === true || entry.emphasised === true);
  const [provider, kind] = splitType(preview.assetRef.type);
  const fields = preview.fields;
  if (preview.assetRef.type === "fields" || emphasised) {
    const rows = pairs.flatMap((pair): GlanceField[] =>
      isText(pair.key) && pair.value !== undefined && pair.value !== null
        ? [{ key: pair.key, value: cellText(pair.value), ...(isText(pair.section) ? { section: pair.section } : {}) }]
        : [],
    );
    const lead = emphasised ? { value: cellText(emphasised.value), label: cellText(emphasised.label ?? "") } : undefined;
    const ownTitle = nonBlank(data.title);
    const title = ownTitle && ownTitle !== cellName ? ownTitle : undefined;
    if (rows.length === 0 && !lead && !title) return undefined;
    const totalItems = asNumber(data.totalItems);
    const total = totalItems !== undefined && totalItems > 1 ? totalItems : undefined;
    const kept = Math.max(1, budget.fields - (title ? 1 : 0) - (lead ? 2 : 0) - (lead && total !== undefined ? 1 : 0));
    const noun = nonBlank(data.noun);
    return {
      kind: "fields",
      ...(title ? { title } : {}),
      ...(lead ? { lead } : {}),
      rows: rows.slice(0, kept),
      ...(total !== undefined ? { total, ...(noun ? { noun } : {}) } : {}),
    };
  }
  if (provider === "github" && ["pull_request", "issue", "workflow_run"].includes(kind) && fields) {
    const title = nonBlank(fields.title) ?? nonBlank(data.title);
    if (title) {
      const raw = (nonBlank(fields.state) ?? "open").toLowerCase();
      const state: PullState = raw === "merged" || raw === "closed" || raw === "draft" ? raw : "open";
      const number = asNumber(fields.number);
      const branch = nonBlank(fields.branch);
      const statusLabel = nonBlank(fields.statusLabel);
      const additions = asNumber(fields.additions);
      const deletions = asNumber(fields.deletions);
      return {
        kind: "pull",
        state,
        title,
        ...(number !== undefined ? { number } : {}),
        ...(statusLabel ? { statusLabel } : {}),
        ...(branch ? { branch } : {}),
        ...(additions !== undefined ? { additions } : {}),
        ...(deletions !== undefined ? { deletions } : {}),
        ...(preview.assetRef.url ? { url: preview.assetRef.url } : {}),
      };
    }
  }
  if (preview.assetRef.type.endsWith("/event") && fields) {
    const event = readEvent({
      title: fields.title ?? data.title,
      start_date: fields.start,
      end_date: fields.end,
      location: fields.location,
      is_all_day: fields.allDay,
    });
    if (event) {
      return {
        kind: "agenda",
        one: true,
        day: dayBadge(event.start),
        events: [{ title: event.title, when: eventSpan(event), ...(event.where ? { where: event.where } : {}) }],
      };
    }
  }
  const value = (key: string) => pairs.find((pair) => pair.key === key)?.value;
  const named = ["title", "subject", "name"].map(value).find((found) => found !== undefined && found !== null && found !== "");
  if (named !== undefined) {
    const title = cellText(named);
    if (title === cellName) return undefined;
    const url = value("url");
    const note = isText(url) ? registrableDomain(url) : undefined;
    return { kind: "list", items: [{ title, ...(note ? { note } : {}) }] };
  }
  if (preview.guessed || pairs.length === 0) return undefined;
  return {
    kind: "rows",
    rows: pairs.slice(0, budget.rows).map((pair) => [cellText(pair.key), cellText(pair.value)]),
    total: pairs.length,
  };
}

function calendarGlance(preview: Preview, budget: GlanceBudget, now: Date): Glance | undefined {
  const events = records(preview.data.events)
    .map(readEvent)
    .filter((event): event is CalendarEvent => event !== undefined)
    .sort((a, b) => a.start.getTime() - b.start.getTime());
  if (events.length === 0) {
    const focus = readDate(preview.data.focus_date);
    return focus ? { kind: "agenda", day: dayBadge(focus, now), events: [], nothing: "Nothing on" } : undefined;
  }
  let from = 0;
  if (isCardBudget(budget)) {
    const upcoming = events.findIndex((event) => (event.end ?? event.start).getTime() >= now.getTime());
    from = upcoming < 0 ? 0 : upcoming;
  }
  const shown = events.slice(from, from + budget.events);
  const first = shown[0].start;
  const more = events.length - from - shown.length;
  return {
    kind: "agenda",
    day: dayBadge(first, now),
    events: shown.map((event) => ({
      title: event.title,
      when: agendaTime(event, first),
      ...(event.where ? { where: event.where } : {}),
      ...(event.color ? { color: event.color } : {}),
    })),
    ...(more > 0 ? { more } : {}),
  };
}

export function previewGlance(preview: Preview, cellName: string, budget: GlanceBudget = cardBudget, now: Date = new Date()): Glance | undefined {
  const data = preview.data;
  switch (preview.type) {
    case "table":
      return tableGlance(preview, budget);
    case "list":
      return listGlance(preview, budget, now);
    case "map":
      return mapGlance(preview, budget);
    case "document":
      return documentGlance(preview, cellName, budget);
    case "key_value":
      return keyValueGlance(preview, cellName, budget);
    case "calendar":
      return calendarGlance(preview, budget, now);
    case "metric": {
      if (data.value === undefined || data.value === null || data.value === "") return undefined;
      return { kind: "number", value: cellText(data.value), ...(isText(data.label) ? { label: data.label } : {}) };
    }
    case "status": {
      const title = [data.label, data.message, data.state, data.status].find((value) => isText(value) && value !== "") as string | undefined;
      if (!title) return undefined;
      return { kind: "list", items: [{ title, ...(nonBlank(data.detail) ? { note: nonBlank(data.detail) } : {}) }] };
    }
    default:
      return undefined;
  }
}

// --- glances back to previews -------------------------------------------------------------------

const MINUS = "\u2212";

export function changeText(additions: number | undefined, deletions: number | undefined): string | undefined {
  if (additions === undefined && deletions === undefined) return undefined;
  return `+${additions ?? 0} ${MINUS}${deletions ?? 0}`;
}

export function glanceToPreview(glance: Glance, cellName: string): Preview | undefined {
  const assetRef = { type: "cell/activity", name: cellName };
  const make = (data: Record<string, unknown>): Preview => ({ type: data.type as string, data, assetRef });
  switch (glance.kind) {
    case "picture":
      return make({ type: "image", url: glance.url, ...(glance.title ? { title: glance.title } : {}) });
    case "rows":
      return make({ type: "table", rows: glance.rows, total_rows: glance.total });
    case "list":
      return make({ type: "list", title: cellName, items: glance.items.map((item) => ({ title: item.title, subtitle: item.note })) });
    case "page":
      return make({ type: "document", title: glance.head ?? cellName, content: glance.text });
    case "lines":
      return make({ type: "document", title: cellName, content: glance.lines.join("\n"), mono: true });
    case "number":
      return make({ type: "metric", value: glance.value, ...(glance.label !== undefined ? { label: glance.label } : {}) });
    case "fields":
      return make({
        type: "key_value",
        title: glance.title ?? cellName,
        pairs: glance.rows,
        footer: glance.lead ? [{ ...glance.lead, emphasized: true }] : [],
      });
    case "sources":
      return make({
        type: "list",
        title: glance.query ?? cellName,
        items: glance.items.map((item) => ({ title: item.title, subtitle: item.site, url: item.url })),
      });
    case "message":
      return make({ type: "list", title: cellName, items: [{ title: glance.subject, subtitle: glance.who, snippet: glance.words }] });
    case "pull": {
      const changes = changeText(glance.additions, glance.deletions);
      const pairs = [
        { key: "Status", value: glance.statusLabel ?? glance.state },
        ...(glance.branch ? [{ key: "Branch", value: glance.branch }] : []),
        ...(changes ? [{ key: "Changes", value: changes }] : []),
      ];
      const title = glance.number !== undefined ? `#${glance.number}: ${glance.title}` : glance.title;
      return make({ type: "key_value", title, pairs });
    }
    case "diff":
      return make({ type: "document", title: glance.title, content: glance.lines.map((line) => `${line.sign}${line.text}`).join("\n"), mono: true });
    case "agenda": {
      const items = glance.nothing
        ? [{ title: glance.nothing }]
        : glance.events.map((event) => ({ title: event.title, subtitle: [event.when, event.where].filter(Boolean).join(" · ") }));
      return make({ type: "list", title: cellName, items });
    }
    case "did":
      if (glance.lines.length === 0) return undefined;
      return make({ type: "list", title: cellName, items: [...glance.lines].reverse().map((line) => ({ title: line })) });
  }
}
