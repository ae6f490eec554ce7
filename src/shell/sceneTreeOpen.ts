import { useCallback, useEffect, useRef, useState } from "react";
import { safeSetItem } from "../lib/sceneCache";
import type { Scene } from "../lib/types";
import { activityTime, ancestorsOf } from "../lib/sceneTree";

export const OPEN_KEY = "tovrel.sceneTree.open.";
export const SEEN_KEY = "tovrel.sceneTree.seen.";

export function readIdList(key: string): string[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(key) ?? "[]");
    return Array.isArray(parsed) && parsed.every((x) => typeof x === "string") ? parsed : [];
  } catch {
    return [];
  }
}

function writeIdList(key: string, ids: readonly string[]): void {
  const text = JSON.stringify(ids);
  try {
    if (localStorage.getItem(key) === text) return;
  } catch {
    return;
  }
  safeSetItem(key, text);
}

/** Scenes new to the user, or moved, since the world's list was last seen: their folders open. */
export function foldersToOpen(scenes: readonly Scene[], seen: readonly string[]): { open: string[]; keys: string[] } {
  const own = scenes.filter((s) => s.mine && !s.is_archived).sort((a, b) => activityTime(b) - activityTime(a));
  const known = new Set(seen);
  const open: string[] = [];
  const keys: string[] = [];
  for (const scene of own) {
    const key = `${scene.id}>${scene.parent_id ?? ""}`;
    keys.push(key);
    if (!known.has(key)) open.push(...ancestorsOf(scenes, scene.id).map((a) => a.id));
  }
  return { open, keys };
}

export function useSceneTreeOpen(worldId: string | null, scenes: Scene[] | null, selectedId: string | null) {
  const [open, setOpen] = useState<Set<string>>(() => new Set(worldId ? readIdList(OPEN_KEY + worldId) : []));
  const [forWorld, setForWorld] = useState(worldId);
  if (forWorld !== worldId) {
    setForWorld(worldId);
    setOpen(new Set(worldId ? readIdList(OPEN_KEY + worldId) : []));
  }

  const addAll = useCallback((ids: string[]) => {
    if (ids.length === 0) return;
    setOpen((current) => (ids.every((id) => current.has(id)) ? current : new Set([...current, ...ids])));
  }, []);

  // A newly selected scene (or one moved elsewhere) comes into sight; folding its folder later holds.
  const shownSelection = useRef<string | null>(null);
  useEffect(() => {
    const selected = scenes?.find((s) => s.id === selectedId);
    if (!scenes || !selected) return;
    const key = `${selected.id}>${selected.parent_id ?? ""}`;
    if (shownSelection.current === key) return;
    shownSelection.current = key;
    addAll(ancestorsOf(scenes, selected.id).map((a) => a.id));
  }, [scenes, selectedId, addAll]);

  useEffect(() => {
    if (!worldId || !scenes) return;
    const { open: toOpen, keys } = foldersToOpen(scenes, readIdList(SEEN_KEY + worldId));
    addAll(toOpen);
    writeIdList(SEEN_KEY + worldId, keys);
  }, [worldId, scenes, addAll]);

  useEffect(() => {
    if (worldId && forWorld === worldId) writeIdList(OPEN_KEY + worldId, [...open]);
  }, [open, worldId, forWorld]);

  const toggle = useCallback((id: string) => {
    setOpen((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });
  }, []);

  return { open, toggle };
}
