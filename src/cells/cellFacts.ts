// Facts about a cell that its tile, sheet, menu and settings side all read the same way.

import { isPlainRecord } from "../lib/records";
import type { Cell } from "../lib/types";

const DAY_S = 86_400;
const TEN_YEARS_MS = 10 * 365.25 * DAY_S * 1000;
const ISO_DAY = /^\d{4}-\d{2}-\d{2}/;

/** "now", "5m", "3h", "2d", "1w" or a short date; text that is no recent date comes back as it was. */
export function shortRelativeTime(value: string | null | undefined, now: number = Date.now()): string | undefined {
  if (!value) return undefined;
  const time = Date.parse(value);
  if (Number.isNaN(time)) return value;
  // Loose date parsing reads "30" or "Room 12" as years; only a written day is trusted that far out.
  if (Math.abs(now - time) >= TEN_YEARS_MS && !ISO_DAY.test(value)) return value;
  const s = Math.floor((now - time) / 1000);
  if (s < 60) return "now";
  if (s < 3_600) return `${Math.floor(s / 60)}m`;
  if (s < DAY_S) return `${Math.floor(s / 3_600)}h`;
  if (s < 7 * DAY_S) return `${Math.floor(s / DAY_S)}d`;
  if (s < 30 * DAY_S) return `${Math.floor(s / (7 * DAY_S))}w`;
  return new Date(time).toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

export function updatedTimeOf(cell: Cell): string | undefined {
  const raw = typeof cell.updated_at === "string" && cell.updated_at ? cell.updated_at : cell.refreshed_at;
  return typeof raw === "string" ? shortRelativeTime(raw) : undefined;
}

const OWN_VIEW = [/\/view\/[^/]+$/, /\/api\/views\/[^/]+\/render/, /\/api\/widgets\/[^/]+\/render/];

/** Where the cell lives outside the app, if anywhere. */
export function cellOutsideUrl(cell: Cell): string | undefined {
  const data = isPlainRecord(cell.widget_data) ? cell.widget_data : {};
  const pick = (value: unknown) => (typeof value === "string" && value ? value : undefined);
  const url = pick(data.url);
  const ownView = url !== undefined && OWN_VIEW.some((pattern) => pattern.test(url.split("?")[0]));
  return (
    pick(data.html_url) ??
    pick(cell.external_url) ??
    pick(cell.external_id_url) ??
    pick(data.share_url) ??
    (ownView ? undefined : url)
  );
}

export function isInPersonalLayer(cell: Cell): boolean {
  return typeof cell.layer_slug === "string" && cell.layer_slug.startsWith("private-");
}

export function isHiddenFromShareLink(cell: Cell): boolean {
  return cell.layer_slug === "private";
}

/** Whether the cell sits in the layer with this destination value. */
export function inLayer(cell: Cell, value: string | null): boolean {
  if ("layer_value" in cell) return (cell.layer_value ?? null) === value;
  const slug = cell.layer_slug;
  if (value === null) return slug === undefined || slug === null || slug === "private";
  if (value === "mine") return typeof slug === "string" && slug.startsWith("private-");
  return slug === value;
}

export function isTitleHidden(cell: Cell): boolean {
  const hide = cell.view_config?.hide_title;
  if (hide !== undefined && hide !== null) return Boolean(hide);
  return isPlainRecord(cell.widget_data) && cell.widget_data.self_titled === true;
}

/** The widget data with its share address recorded, replaced or removed. */
export function withShareUrl<T>(data: T, address: string | null | undefined): T {
  if (address === undefined || !isPlainRecord(data)) return data;
  const next: Record<string, unknown> = { ...data };
  if (address === null || address === "") delete next.share_url;
  else next.share_url = address;
  return next as T;
}
