// Readers that turn a cell's `widget_data` into what tiles and the sheet draw. Each gives null
// when the data does not fit it, so a face falls through to the next that applies.

type Data = Record<string, unknown>;

const isObject = (value: unknown): value is Data => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const nonEmpty = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const num = (value: unknown): number | undefined => (typeof value === "number" && Number.isFinite(value) ? value : undefined);

/** A value as shown in a cell of a table or record: none is the empty text. */
export function valueText(value: unknown): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean" || typeof value === "bigint") return String(value);
  return JSON.stringify(value) ?? "";
}

export type DocumentData = { content: string; title?: string; wordCount?: number; readingTime?: number };
export type ImageData = { url: string; title?: string; alt?: string };
export type TableData = {
  headers: string[];
  rows: string[][];
  totalRows: number;
  title?: string;
  rowIds?: unknown[];
  rowTargetAssetIds?: (string | undefined)[];
};
export type RecordPair = { key: string; value: string };
export type RecordFooter = { label: string; value: string; emphasized: boolean };
export type RecordData = { pairs: RecordPair[]; footer?: RecordFooter[] };
export type StatData = { primary: string; secondary?: string };
export type Tone = "ok" | "warn" | "fail";
export type ListItem = {
  title: string;
  subtitle?: string;
  detail?: string;
  icon?: string;
  unread: boolean;
  badge?: { text: string; color?: string };
  content?: string;
  url?: string;
  externalId?: string;
  targetAssetId?: string;
  tone?: Tone;
};
export type ListRow = ListItem & { anchor: string; raw: unknown };

export function readDocument(data: unknown): DocumentData | null {
  if (!isObject(data) || data.type !== "document") return null;
  const content = nonEmpty(data.content);
  if (content === undefined) return null;
  return { content, title: text(data.title), wordCount: num(data.word_count), readingTime: num(data.reading_time_minutes) };
}

export function readImage(data: unknown): ImageData | null {
  if (!isObject(data) || data.type !== "image") return null;
  const url = nonEmpty(data.url);
  if (url === undefined) return null;
  return { url, title: text(data.title), alt: text(data.alt) };
}

export function readTable(data: unknown): TableData | null {
  if (!isObject(data) || data.type !== "table") return null;
  const headers = Array.isArray(data.headers) ? data.headers.map(valueText) : [];
  const entries = Array.isArray(data.rows) ? data.rows : [];
  if (headers.length === 0 && entries.length === 0) return null;
  const rows = entries.map((entry) => {
    if (Array.isArray(entry)) return entry.map(valueText);
    if (isObject(entry)) return headers.map((header) => valueText(entry[header]));
    return [valueText(entry)];
  });
  const targets = Array.isArray(data.row_target_asset_ids)
    ? data.row_target_asset_ids
    : Array.isArray(data.rowTargetAssetIds)
      ? data.rowTargetAssetIds
      : undefined;
  return {
    headers,
    rows,
    totalRows: num(data.total_rows) ?? rows.length,
    title: text(data.title),
    rowIds: Array.isArray(data.row_ids) ? data.row_ids : undefined,
    rowTargetAssetIds: targets?.map(nonEmpty),
  };
}

export function readRecord(data: unknown): RecordData | null {
  if (!isObject(data) || (data.type !== "record" && data.type !== "key_value") || !Array.isArray(data.pairs)) return null;
  const pairs = data.pairs.filter((pair): pair is Data => isObject(pair) && typeof pair.key === "string");
  if (pairs.length === 0) return null;
  const footer = (Array.isArray(data.footer) ? data.footer : [])
    .filter((entry): entry is Data => isObject(entry) && typeof entry.label === "string")
    .map((entry) => ({ label: entry.label as string, value: valueText(entry.value), emphasized: entry.emphasized === true }));
  return {
    pairs: pairs.map((pair) => ({ key: pair.key as string, value: valueText(pair.value) })),
    ...(footer.length > 0 ? { footer } : {}),
  };
}

export function readStat(data: unknown): StatData | null {
  if (!isObject(data)) return null;
  if (data.type === "metric") {
    const value = data.value === null || data.value === undefined ? "—" : valueText(data.value);
    return { primary: value, secondary: text(data.label) };
  }
  if (data.type === "status") {
    return { primary: nonEmpty(data.label) ?? nonEmpty(data.message) ?? nonEmpty(data.status) ?? "—", secondary: text(data.detail) };
  }
  if ("value" in data) return { primary: valueText(data.value), secondary: text(data.label) };
  return null;
}

const TONES = new Set<unknown>(["ok", "warn", "fail"]);

export function readListItem(entry: unknown): ListItem {
  const e = isObject(entry) ? entry : {};
  const badge = isObject(e.badge) && typeof e.badge.text === "string" ? { text: e.badge.text, color: text(e.badge.color) } : undefined;
  const ref = isObject(e.assetRef) ? e.assetRef : isObject(e.asset_ref) ? e.asset_ref : {};
  return {
    title: text(e.title) ?? text(e.name) ?? text(e.label) ?? text(e.text) ?? "—",
    subtitle: text(e.subtitle),
    detail: text(e.detail) ?? text(e.meta),
    icon: text(e.icon),
    unread: e.unread === true,
    badge,
    content: text(e.content) ?? text(e.body),
    url: text(e.url),
    externalId: text(e.externalId) ?? text(e.external_id),
    targetAssetId: nonEmpty(e.targetAssetId) ?? nonEmpty(e.target_asset_id) ?? nonEmpty(ref.id),
    tone: TONES.has(e.tone) ? (e.tone as Tone) : undefined,
  };
}

/** The anchor of list entry `index`: the item by its own id, else the row by place. */
export function listAnchorName(entry: unknown, index: number): string {
  const e = isObject(entry) ? entry : {};
  const id = nonEmpty(e.external_id) ?? nonEmpty(e.externalId) ?? nonEmpty(e.id) ?? nonEmpty(e.key);
  return id !== undefined ? `item[${id}]` : `row[${index}]`;
}

export function tableRowAnchorName(rowIds: unknown[] | undefined, index: number): string {
  const id = rowIds?.[index];
  return id !== undefined && id !== null && id !== "" ? `row[${valueText(id)}]` : `row[row-${index}]`;
}

export function readListRows(data: unknown): ListRow[] | null {
  if (!isObject(data)) return null;
  const entries: unknown[] | null = data.type === "list" && Array.isArray(data.items) ? data.items : Array.isArray(data.rows) ? data.rows : null;
  if (entries === null) return null;
  return entries.map((entry, index) => ({ ...readListItem(entry), anchor: listAnchorName(entry, index), raw: entry }));
}

/** The trimmed text, without what merely repeats the name it stands under. */
export function subtitleFor(name: string | null | undefined, value: string | null | undefined): string | undefined {
  const trimmed = (value ?? "").trim();
  if (trimmed === "") return undefined;
  const lead = /^[^\p{L}\p{N}]+/u;
  const stripped = trimmed.replace(lead, "");
  const plainName = (name ?? "").trim().replace(lead, "");
  if (plainName === "") return stripped || undefined;
  const fold = (s: string) => s.replace(/\s+/g, " ").trim().toLowerCase();
  if (fold(stripped) === fold(plainName)) return undefined;
  if (stripped.toLowerCase().startsWith(plainName.toLowerCase())) {
    const rest: string = stripped.slice(plainName.length).replace(/^[\s:|/\\>.,;!#'"`-]+/, "");
    return rest === "" ? undefined : rest;
  }
  return stripped;
}

/** At most `limit` characters, ending at a paragraph break when one lies late enough. */
export function cutAtParagraph(value: string, limit: number): string {
  if (value.length <= limit) return value;
  const head = value.slice(0, limit);
  const blank = head.search(/\n[ \t]*\n(?![\s\S]*\n[ \t]*\n)/);
  const cut = blank > limit * 0.6 ? head.slice(0, blank) : head;
  return `${cut}…`;
}

/** The hex colour with or without its "#", as CSS wants it. */
export function hexColor(color: string | undefined): string | undefined {
  if (!color) return undefined;
  return color.startsWith("#") ? color : `#${color}`;
}
