import { useEffect, useState, useSyncExternalStore } from "react";
import { getSessionToken } from "../lib/server";
import type { FullScene } from "../lib/types";
import { usePageVisible } from "../lib/usePageVisible";
import { SceneStore } from "./sceneStore";

/**
 * The store of the scene a page shows, and its state. A new scene gets a new store; the scene's
 * stream is open while the page is visible, once the first fetch gave it a head to start from.
 */
export function useSceneStore(sceneId: string, fixture: FullScene | null | undefined) {
  const [store, setStore] = useState(() => new SceneStore(sceneId, fixture ?? null));
  let current = store;
  if (store.sceneId !== sceneId || store.fixture !== (fixture ?? null)) {
    current = new SceneStore(sceneId, fixture ?? null);
    setStore(current);
  }
  const state = useSyncExternalStore(current.subscribe, current.getState);

  useEffect(() => {
    current.start();
    return () => current.stop();
  }, [current]);

  const visible = usePageVisible();
  const streaming = !fixture && state.fetched && visible;
  useEffect(() => {
    const token = getSessionToken();
    if (!streaming || !token) return;
    return current.connect(token);
  }, [current, streaming]);

  return { store: current, ...state };
}
