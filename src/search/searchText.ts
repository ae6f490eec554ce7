import { shortAge } from "../lib/shortAge";
import type { HitKind, SearchHit } from "./searchHits";

export const GROUP_LABELS: Record<HitKind, string> = { scene: "Scenes", asset: "Cells", job: "Jobs", message: "Messages" };
export const KIND_TINTS: Record<HitKind, string> = { scene: "a78bfa", asset: "60a5fa", job: "4ade80", message: "94a3b8" };
export const KIND_ICONS: Record<HitKind, string> = { scene: "square.stack.3d.up", asset: "doc", job: "bubble.left", message: "message" };

export const STAGGER_MS = 22;
export const STAGGER_CAP = 8;

export type Here = { worldSlug: string | null; sceneSlug: string | null };

const joined = (parts: (string | null | undefined | false)[]) => parts.filter((part): part is string => !!part).join(" · ");

function inWorld(hit: SearchHit, here: Here): boolean {
  return !!hit.navigate && hit.navigate.worldSlug === here.worldSlug;
}

/** The right-hand text of a row: the match count, or where the hit lives seen from the open scene. */
export function hitWhere(hit: SearchHit, here: Here): string {
  if (hit.match && typeof hit.match.count === "number") return `${hit.match.count}${hit.match.more ? "+" : ""}`;
  const world = hit.world_name;
  const sceneName = hit.scene_name && hit.scene_name !== world ? hit.scene_name : null;
  if (hit.kind === "scene") return joined([hit.archived && "Archived", !inWorld(hit, here) && world]);
  if (inWorld(hit, here)) {
    if (hit.navigate?.sceneSlug === here.sceneSlug) return "";
    return sceneName ?? world ?? "";
  }
  return joined([sceneName, world]);
}

/** The peek's location line. */
export function hitPlace(hit: SearchHit, now: number = Date.now()): string {
  const kindPart =
    hit.kind === "asset"
      ? hit.subtitle?.replace(/^tovrel\//, "")
      : hit.kind === "scene"
        ? hit.archived
          ? "Archived"
          : hit.subtitle
        : null;
  const sceneName = hit.scene_name && hit.scene_name !== hit.world_name ? hit.scene_name : null;
  const age = hit.kind === "job" || hit.kind === "message" ? shortAge(hit.created_at, now) : null;
  return joined([kindPart, sceneName, hit.world_name, age]);
}

/** A message's title as plain words: link targets, emphasis, code marks and heading marks gone. */
export function cleanMessageTitle(title: string): string {
  return title
    .replace(/\[([^\]]*)\]\([^)]*\)/g, "$1")
    .replace(/\*\*|__|`/g, "")
    .replace(/(^|\s)#{1,6} /g, "$1");
}

export function hitTitle(hit: SearchHit): string {
  return hit.kind === "message" ? cleanMessageTitle(hit.title) : hit.title;
}

/** The text split around the first occurrence of the query, ignoring case. */
export function highlightParts(value: string, query: string): { before: string; match: string; after: string } | null {
  const q = query.trim();
  if (q === "") return null;
  const at = value.toLowerCase().indexOf(q.toLowerCase());
  if (at < 0) return null;
  return { before: value.slice(0, at), match: value.slice(at, at + q.length), after: value.slice(at + q.length) };
}

/**
 * Entrance delays: keys not shown before get 22 ms times their order among the new keys (at most
 * eight steps); keys already shown keep theirs.
 */
export function staggerDelays(keys: readonly string[], before: ReadonlyMap<string, number>): Map<string, number> {
  const out = new Map<string, number>();
  let fresh = 0;
  for (const key of keys) {
    const known = before.get(key);
    if (known !== undefined) out.set(key, known);
    else out.set(key, STAGGER_MS * Math.min(fresh++, STAGGER_CAP));
  }
  return out;
}
