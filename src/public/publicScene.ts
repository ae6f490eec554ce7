import { cellSizeOf } from "../cells/cellSize";
import { isPlainRecord } from "../lib/records";
import type { Cell, ViewConfig } from "../lib/types";

export type PublicAsset = {
  id: string;
  type: string;
  name: string;
  description?: string | null;
  externalUrl?: string | null;
  viewConfig?: ViewConfig | null;
  widgetData?: Record<string, unknown> | null;
};

export type PublicScene = {
  id: string;
  name: string;
  description?: string;
  icon?: string;
  tint?: string;
  preview?: boolean;
  live?: boolean;
  assets: PublicAsset[];
};

export type PublicMode = "board" | "card" | "page";

const HIDDEN_TYPES = new Set(["tovrel/runner", "tovrel/builder", "tovrel/onboarding", "tovrel/schedule", "tovrel/account"]);
const BOARD_CELLS = 3;

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);

// Only a web address leaves published content as something the client may open or frame.
function webAddress(value: unknown): string | null {
  if (typeof value !== "string") return null;
  try {
    const url = new URL(value);
    return url.protocol === "https:" || url.protocol === "http:" ? value : null;
  } catch {
    return null;
  }
}

function hexTint(value: unknown): string | undefined {
  const raw = text(value)?.trim();
  return raw && /^#?[0-9a-fA-F]{3,8}$/.test(raw) ? raw : undefined;
}

/**
 * Published data as the page may use it, or null when it is not a scene at all. Anything
 * malformed inside counts as missing; nothing in it is trusted as markup or as a colour.
 */
export function readPublicScene(value: unknown): PublicScene | null {
  if (!isPlainRecord(value) || typeof value.id !== "string" || value.id === "" || !Array.isArray(value.assets)) return null;
  const assets: PublicAsset[] = [];
  for (const item of value.assets) {
    if (!isPlainRecord(item) || typeof item.id !== "string" || item.id === "" || typeof item.type !== "string") continue;
    assets.push({
      id: item.id,
      type: item.type,
      name: text(item.name) ?? "",
      description: text(item.description) ?? null,
      externalUrl: webAddress(item.externalUrl),
      viewConfig: isPlainRecord(item.viewConfig) ? (item.viewConfig) : null,
      widgetData: isPlainRecord(item.widgetData) ? item.widgetData : null,
    });
  }
  return {
    id: value.id,
    name: text(value.name) ?? "",
    description: text(value.description),
    icon: text(value.icon),
    tint: hexTint(value.tint),
    preview: value.preview === true,
    live: value.live === true,
    assets,
  };
}

const orderOf = (cell: Cell): number | null => {
  const order = cell.view_config?.sort_order;
  return typeof order === "number" && Number.isFinite(order) ? order : null;
};

/** The published cells as the grid draws them: machinery left out, in their saved order. */
export function toPublicCells(assets: readonly PublicAsset[]): Cell[] {
  const cells = assets
    .filter((asset) => !HIDDEN_TYPES.has(asset.type))
    .map(
      (asset): Cell => ({
        id: asset.id,
        type: asset.type,
        name: asset.name,
        description: asset.description ?? null,
        external_url: asset.externalUrl ?? null,
        view_config: asset.viewConfig ?? null,
        widget_data: asset.widgetData ?? null,
      }),
    );
  // A stable sort: cells without an order keep theirs, after every cell that has one.
  return cells
    .map((cell, index) => ({ cell, index, order: orderOf(cell) }))
    .sort((a, b) => {
      if (a.order !== null && b.order !== null) return a.order - b.order || a.index - b.index;
      if (a.order !== null) return -1;
      if (b.order !== null) return 1;
      return a.index - b.index;
    })
    .map((entry) => entry.cell);
}

export function publicMode(preview: string | null, data: Pick<PublicScene, "preview">): PublicMode {
  if (preview === "board") return "board";
  if (data.preview === true || preview === "1") return "card";
  return "page";
}

/** The first three cells that are not icons (icons after them), drawn large. */
export function boardCells(cells: readonly Cell[]): Cell[] {
  const big = cells.filter((cell) => cellSizeOf(cell) !== "icon");
  const icons = cells.filter((cell) => cellSizeOf(cell) === "icon");
  return [...big, ...icons].slice(0, BOARD_CELLS).map((cell) => ({ ...cell, view_config: { ...cell.view_config, widget_size: 4, widget_rows: 4 } }));
}

export const assetCount = (n: number): string => `${n} ${n === 1 ? "asset" : "assets"}`;

const SHARE_PATH = /^\/share\/scene\/([^/]+)\/([^/]+)\/?$/;

/** The scene id and share token of a share page's path; null for any other path. */
export function sharePathOf(pathname: string): { sceneId: string; token: string } | null {
  const match = SHARE_PATH.exec(pathname);
  if (!match) return null;
  try {
    const sceneId = decodeURIComponent(match[1]);
    const token = decodeURIComponent(match[2]);
    return sceneId && token ? { sceneId, token } : null;
  } catch {
    return null;
  }
}

/** The share token of a live page: the path's last non-empty segment. */
export function liveToken(pathname: string): string | null {
  const segments = pathname.split("/").filter(Boolean);
  const last = segments.at(-1);
  if (!last) return null;
  try {
    return decodeURIComponent(last);
  } catch {
    return null;
  }
}
