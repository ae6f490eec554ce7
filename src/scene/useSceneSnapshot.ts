import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { scenesApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { isPlainRecord } from "../lib/records";
import { readCachedScene, writeCachedScene } from "../lib/sceneCache";
import { useSceneStream } from "../lib/sceneStream";
import type { FullScene, Scene, SceneDelta } from "../lib/types";
import { mergeSceneDelta, type SceneSnapshot } from "./mergeSceneDelta";

// The scene as the page shows it: the cached snapshot at once, then the changes since its head,
// then the scene's stream. Only merged results reach the cache, so a refetch puts back what the
// service holds over any local change it has not confirmed.

export type NeedsYou = Scene["needs_you"];

/** `needs_you` from a delta only when its scene part names the key (null means nothing waits). */
export function needsYouOf(delta: SceneDelta): { known: boolean; value: NeedsYou } {
  const scene = delta.scene;
  if (isPlainRecord(scene) && "needs_you" in scene) return { known: true, value: (scene.needs_you ?? null) as NeedsYou };
  return { known: false, value: null };
}

export function useSceneSnapshot(sceneId: string, fixture: FullScene | null | undefined) {
  const [snapshot, setSnapshotState] = useState<SceneSnapshot | null>(() => fixture ?? readCachedScene<SceneSnapshot>(sceneId));
  const [error, setError] = useState<string | null>(null);
  const [needsYou, setNeedsYou] = useState<NeedsYou | undefined>(undefined);
  // The stream starts from the head the first fetch brought, so no change falls between the two.
  const [fetched, setFetched] = useState(false);
  const shown = useRef(snapshot);
  const live = useRef(true);

  const setSnapshot = useCallback((next: SceneSnapshot | null | ((current: SceneSnapshot) => SceneSnapshot)) => {
    const value = typeof next === "function" ? (shown.current ? next(shown.current) : null) : next;
    shown.current = value;
    setSnapshotState(value);
  }, []);

  const takeNeedsYou = useCallback((delta: SceneDelta) => {
    const needs = needsYouOf(delta);
    if (needs.known) setNeedsYou(needs.value);
  }, []);

  // Counts the changes the stream brought, so a refetch can tell that one landed while it waited.
  const pushed = useRef(0);

  // A refetch that follows a failed edit keeps the edit's error on screen; any other clears it.
  const refetchScene = useCallback(async ({ keepError = false }: { keepError?: boolean } = {}) => {
    if (fixture) return;
    if (!keepError) setError(null);
    try {
      // An answer counts only when the stream brought nothing while it was asked for: its changes
      // run from the cached head, and laid over a newer pushed change they would put back what
      // that change replaced. Asked again, it starts from the head the push left in the cache.
      let cached: SceneSnapshot | null;
      let delta: SceneDelta;
      let seen: number;
      do {
        seen = pushed.current;
        cached = readCachedScene<SceneSnapshot>(sceneId);
        delta = await scenesApi.fetch(sceneId, cached?.state_hash ?? null);
        if (!live.current) return;
      } while (seen !== pushed.current);
      const merged = mergeSceneDelta(cached, delta);
      setSnapshot(merged);
      takeNeedsYou(delta);
      writeCachedScene(sceneId, merged);
      setFetched(true);
    } catch (failure) {
      if (live.current) setError(errorText(failure));
    }
  }, [sceneId, fixture, setSnapshot, takeNeedsYou]);

  useLayoutEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    if (fixture) {
      setSnapshot(fixture);
      return;
    }
    setSnapshot(readCachedScene<SceneSnapshot>(sceneId));
    void refetchScene();
  }, [sceneId, fixture, refetchScene, setSnapshot]);

  const onDelta = useCallback(
    (delta: SceneDelta) => {
      pushed.current++;
      setSnapshot(mergeSceneDelta(shown.current, delta));
      takeNeedsYou(delta);
      // The page keeps its unconfirmed changes on screen; the cache takes the push over what the
      // service said before, or else a refetch after a refused change would start from the change.
      // Nothing cached means the next refetch asks for the whole scene anyway.
      const cached = readCachedScene<SceneSnapshot>(sceneId);
      if (cached) writeCachedScene(sceneId, mergeSceneDelta(cached, delta));
    },
    [sceneId, setSnapshot, takeNeedsYou],
  );

  useSceneStream({ sceneId, head: snapshot?.state_hash ?? null, onFetch: onDelta, enabled: !fixture && fetched });

  // The jobs and cells come from the service itself (or the demo's fixed scene), not only from a stored copy.
  const fromService = !!fixture || fetched;
  return { snapshot, setSnapshot, error, setError, needsYou, refetchScene, fromService };
}
