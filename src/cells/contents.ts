// A cell explained from the inside: the service's shape of it and its nested levels, the paths that
// name them, and the page-wide maps that let every panel showing a cell share one request per version.
import { useEffect, useState } from "react";
import type { CellContextValue } from "./CellContext";
import { serviceFetch } from "../lib/server";

export type ShapeStatus = { state?: string; at?: string | null; error?: string | null };

export type ShapePart = {
  ref: string;
  name: string;
  value?: unknown;
  group?: string;
  detail?: string;
  since?: string | null;
  becomes?: string | null;
  opens?: boolean;
  why?: string;
};

export type ShapeStep = { title: string; status?: string; depth?: number; how?: string; rule?: string; error?: string };

export type CellShape = {
  type?: { label?: string; provider_label?: string };
  status?: ShapeStatus;
  address?: string | null;
  layer?: { label?: string; detail?: string };
  fields?: { key: string; label: string; value: unknown; masked?: boolean }[];
  parts?: ShapePart[];
  parts_note?: string | null;
  tools?: { id: string; title: string }[];
  steps?: ShapeStep[];
  run?: { status?: string; at?: string | null; job_id?: string } | null;
  provenance?: {
    source?: { kind?: string; cells?: { handle?: string; name?: string }[]; label?: string };
    feeds?: { handle?: string; name?: string }[];
    last_change?: { actor?: string; at?: string | null; message?: string } | null;
  };
};

export type Nested = { nested: { step: string; label: string } };
export type CellValue = { value?: unknown } | Nested;

export type TreeLevel = {
  title?: string;
  address?: string | null;
  label?: string;
  positional?: boolean;
  becomes?: string | null;
  total?: number;
  offset?: number;
  kind: string;
  columns?: string[];
  rows?: { step: string; becomes?: string | null; cells: Record<string, CellValue> }[];
  fields?: ({ key: string } & CellValue)[];
  items?: ({ step: string; becomes?: string | null } & CellValue)[];
  value?: unknown;
};

// --- time ---

/** "just now", "5 min ago", "3 h ago", "2 days ago"; no age for a time that cannot be read. */
export function relativeAge(at: string | null | undefined, now: number = Date.now()): string {
  if (!at) return "";
  const time = Date.parse(at);
  if (Number.isNaN(time)) return "";
  const s = Math.max(0, Math.round((now - time) / 1000));
  if (s < 60) return "just now";
  const m = Math.round(s / 60);
  if (m < 60) return `${m} min ago`;
  const h = Math.round(m / 60);
  if (h < 48) return `${h} h ago`;
  return `${Math.round(h / 24)} days ago`;
}

// --- paths ---

export type Crumb = { label: string; path: string };

export function pathCrumbs(path: string): Crumb[] {
  const crumbs: Crumb[] = [];
  let running = "";
  // An unclosed "[" runs to the end of the path, so nothing the service writes is lost from the label.
  for (const [token] of path.matchAll(/\[[^\]]*\]?|[^/[\]]+/g)) {
    const bracketed = token.startsWith("[");
    running = bracketed || running === "" ? running + token : `${running}/${token}`;
    crumbs.push({ label: bracketed ? token.slice(1, token.endsWith("]") ? -1 : undefined) : token, path: running });
  }
  return crumbs;
}

export function pathLabel(path: string): string {
  const crumbs = pathCrumbs(path);
  if (crumbs.length === 0) return path;
  const last = crumbs[crumbs.length - 1];
  const before = crumbs[crumbs.length - 2];
  if (before && before.path.endsWith("]") && !last.path.endsWith("]")) return `${before.label} ${last.label}`;
  return last.label;
}

export function rowLabel(row: { step: string; cells: Record<string, CellValue> }): string {
  for (const column of ["name", "title", "subject", "label"]) {
    const cell = row.cells?.[column];
    const value = cell && "value" in cell ? cell.value : undefined;
    if (typeof value === "string" && value !== "") return value;
  }
  return pathLabel(row.step);
}

/** A nested value's label without its leading "table · ", "list · " or "fields · ". */
export function nestedLabel(label: string): string {
  return label.replace(/^(table|list|fields) · /, "");
}

// --- fetching ---

type Pending<T> = { key: string; promise: Promise<T> };

// One version per cell: a newer `updated_at` replaces the entry, so old shapes do not pile up.
const shapes = new Map<string, Pending<CellShape>>();
// Levels are many per cell; the least recently used go first.
const LEVEL_LIMIT = 300;
const levels = new Map<string, Promise<TreeLevel>>();

export function forgetContents(): void {
  shapes.clear();
  levels.clear();
}

export function levelCount(): number {
  return levels.size;
}

async function getJson<T>(ctx: CellContextValue, path: string, what: string): Promise<T> {
  if (!ctx.serverBaseUrl || !ctx.authToken) throw new Error("not signed in");
  const res = await serviceFetch(`${ctx.serverBaseUrl}${path}`, { headers: { Authorization: `Bearer ${ctx.authToken}` } });
  if (!res.ok) throw new Error(`${what} ${res.status}`);
  return (await res.json()) as T;
}

export function shapeKey(cellId: string, sceneId: string | null | undefined, updatedAt: string | null | undefined): string {
  return `${cellId}|${sceneId ?? ""}|${updatedAt ?? ""}`;
}

export function loadShape(ctx: CellContextValue, cellId: string, sceneId: string | null | undefined, updatedAt: string | null | undefined): Promise<CellShape> {
  const key = shapeKey(cellId, sceneId, updatedAt);
  const known = shapes.get(cellId);
  if (known?.key === key) return known.promise;
  const query = sceneId ? `?scene=${encodeURIComponent(sceneId)}` : "";
  const promise = getJson<CellShape>(ctx, `/api/assets/${encodeURIComponent(cellId)}/shape${query}`, "shape");
  shapes.set(cellId, { key, promise });
  promise.catch(() => {
    if (shapes.get(cellId)?.promise === promise) shapes.delete(cellId);
  });
  return promise;
}

export function loadLevel(
  ctx: CellContextValue,
  cellId: string,
  sceneId: string | null | undefined,
  updatedAt: string | null | undefined,
  path: string,
  offset: number,
): Promise<TreeLevel> {
  const key = `${shapeKey(cellId, sceneId, updatedAt)}|${path}|${offset}`;
  const known = levels.get(key);
  if (known) {
    levels.delete(key);
    levels.set(key, known);
    return known;
  }
  const params = new URLSearchParams({ path });
  if (sceneId) params.set("scene", sceneId);
  if (offset !== 0) params.set("offset", String(offset));
  const promise = getJson<TreeLevel>(ctx, `/api/assets/${encodeURIComponent(cellId)}/tree?${params}`, "tree");
  levels.set(key, promise);
  while (levels.size > LEVEL_LIMIT) levels.delete(levels.keys().next().value as string);
  promise.catch(() => {
    if (levels.get(key) === promise) levels.delete(key);
  });
  return promise;
}

/** The shape of a cell; while a newer version loads, the last shape of the same cell stays. */
export function useCellShape(ctx: CellContextValue, cellId: string, sceneId: string | null | undefined, updatedAt: string | null | undefined) {
  const key = shapeKey(cellId, sceneId, updatedAt);
  const [state, setState] = useState<{ cellId: string; shape: CellShape | null; failedKey: string | null }>({ cellId, shape: null, failedKey: null });
  const { serverBaseUrl, authToken } = ctx;
  useEffect(() => {
    let current = true;
    loadShape({ serverBaseUrl, authToken }, cellId, sceneId, updatedAt).then(
      (shape) => current && setState({ cellId, shape, failedKey: null }),
      () => current && setState((prev) => ({ cellId, shape: prev.cellId === cellId ? prev.shape : null, failedKey: key })),
    );
    return () => {
      current = false;
    };
  }, [serverBaseUrl, authToken, cellId, sceneId, updatedAt, key]);
  return { shape: state.cellId === cellId ? state.shape : null, failed: state.failedKey === key };
}

/** One level inside a cell; a level whose key changed shows as not loaded until its own answer. */
export function useTreeLevel(
  ctx: CellContextValue,
  cellId: string,
  sceneId: string | null | undefined,
  updatedAt: string | null | undefined,
  path: string | null,
  offset: number,
) {
  const key = path === null ? null : `${shapeKey(cellId, sceneId, updatedAt)}|${path}|${offset}`;
  const [state, setState] = useState<{ key: string | null; level: TreeLevel | null; failed: boolean }>({ key: null, level: null, failed: false });
  const { serverBaseUrl, authToken } = ctx;
  useEffect(() => {
    if (path === null || key === null) return;
    let current = true;
    loadLevel({ serverBaseUrl, authToken }, cellId, sceneId, updatedAt, path, offset).then(
      (level) => current && setState({ key, level, failed: false }),
      () => current && setState({ key, level: null, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [serverBaseUrl, authToken, cellId, sceneId, updatedAt, path, offset, key]);
  return state.key === key ? { level: state.level, failed: state.failed } : { level: null, failed: false };
}
