import { cellFields, isPlainRecord } from "../lib/records";
import type { Cell } from "../lib/types";

// Which cells are drawn by a page the service renders, and that page's address.

export type FrameSettings = { serverBaseUrl?: string | null; authToken?: string | null; theme?: string | null };

export type ToolbarItem = {
  id: string;
  title: string;
  icon?: string;
  disabled?: true;
  wants?: "clipboardText";
  confirm?: string;
  destructive?: true;
};

export function isWebviewCell(cell: Pick<Cell, "type">): boolean {
  return cell.type === "tovrel/webview" || cell.type === "webview";
}

const isWeb = (value: unknown): value is Record<string, unknown> => isPlainRecord(value) && value.type === "web";

export function webViewSpec(cell: Pick<Cell, "widget_data">): Record<string, unknown> | null {
  const data = cell.widget_data;
  if (!isPlainRecord(data)) return null;
  if (data.type === "web" && typeof data.url === "string" && data.url) return data;
  if (isWeb(data.view)) return data.view;
  if (isPlainRecord(data.view) && isWeb(data.view.web)) return data.view.web;
  return null;
}

export function isFramedCell(cell: Pick<Cell, "type" | "widget_data">): boolean {
  return isWebviewCell(cell) || cell.type === "tovrel/table" || webViewSpec(cell) !== null;
}

export function renderAddress(base: string, cellId: string): string {
  return `${base}/api/widgets/${encodeURIComponent(cellId)}/render`;
}

export function isRenderAddress(address: string): boolean {
  return /\/api\/widgets\/[^/?#]+\/render([?#]|$)/.test(address);
}

function absoluteUrl(text: unknown): URL | null {
  if (typeof text !== "string") return null;
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

/** Changes when the page's content does, so a new version reloads the frame. */
export function frameVersion(cell: Pick<Cell, "widget_data" | "fields">): string | null {
  const fromUrl = absoluteUrl(cell.widget_data?.url)?.searchParams.get("v");
  if (fromUrl) return fromUrl;
  const stamp = cellFields(cell).html_updated_at;
  if (typeof stamp !== "string" || !stamp) return null;
  const time = Date.parse(stamp);
  return Number.isNaN(time) ? stamp : time.toString(36);
}

function withParams(address: string, params: [string, string | null | undefined][]): string {
  const query = new URLSearchParams();
  for (const [name, value] of params) if (value) query.set(name, value);
  const text = query.toString();
  return text ? `${address}?${text}` : address;
}

export function cellFrameUrl(cell: Cell, { serverBaseUrl, authToken, theme }: FrameSettings): string {
  const base = serverBaseUrl ?? "";
  const version = frameVersion(cell);
  const rendered = () => withParams(renderAddress(base, cell.id), [["token", authToken], ["theme", theme], ["v", version]]);
  const spec = webViewSpec(cell);
  if (spec) {
    if (authToken) return rendered();
    if (typeof spec.url === "string" && spec.url) return spec.url;
  }
  if (!authToken) {
    const share = absoluteUrl(cell.widget_data?.share_url);
    if (share && /^\/share\/canvas\/[^/]+\/[^/]+$/.test(share.pathname)) {
      share.searchParams.set("raw", "1");
      if (version) share.searchParams.set("v", version);
      return share.href;
    }
    const url = cell.widget_data?.url;
    if (typeof url === "string" && isRenderAddress(url)) return url;
  }
  return rendered();
}

/** Appends `name=value` before any fragment; an empty address stays empty. */
export function withQueryParam(address: string, name: string, value: string): string {
  if (!address) return "";
  const hashAt = address.indexOf("#");
  const head = hashAt === -1 ? address : address.slice(0, hashAt);
  const fragment = hashAt === -1 ? "" : address.slice(hashAt);
  const separator = !head.includes("?") ? "?" : head.endsWith("?") || head.endsWith("&") ? "" : "&";
  return `${head}${separator}${encodeURIComponent(name)}=${encodeURIComponent(value)}${fragment}`;
}

/** The valid entries among the first 8; `own` items (the cell's) also keep confirm and destructive. */
export function readToolbarItems(entries: unknown, own = false): ToolbarItem[] {
  if (!Array.isArray(entries)) return [];
  const items: ToolbarItem[] = [];
  for (const entry of entries.slice(0, 8)) {
    if (!isPlainRecord(entry)) continue;
    const { id } = entry;
    if (typeof id !== "string" || id.length === 0 || id.length > 60) continue;
    const title = typeof entry.title === "string" ? entry.title.trim().slice(0, 80) : "";
    const item: ToolbarItem = { id, title: title || id };
    if (typeof entry.icon === "string" && entry.icon.length <= 40) item.icon = entry.icon;
    if (entry.disabled === true) item.disabled = true;
    if (entry.wants === "clipboardText") item.wants = "clipboardText";
    if (own && typeof entry.confirm === "string" && entry.confirm) item.confirm = entry.confirm.slice(0, 200);
    if (own && entry.destructive === true) item.destructive = true;
    items.push(item);
  }
  return items;
}

/** A page that came from outside keeps its own navigation. */
export function keepsOwnNavigation(cell: Pick<Cell, "fields">): boolean {
  return cellFields(cell).made_outside === true;
}
