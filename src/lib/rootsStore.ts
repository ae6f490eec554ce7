import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { scenesApi } from "./api/scenes";
import { arrivalsApi, refreshWorlds } from "./liveFetch";
import { useMeStream } from "./meStream";
import type { Arrival, Scene } from "./types";

export const REFRESH_THROTTLE_MS = 5_000;

export type RootsState = { roots: Scene[] | null; arrivals: Arrival[] | null };

export type RootsSources = {
  listRoots: () => Promise<Scene[]>;
  refreshWorlds: () => Promise<Scene[]>;
  listArrivals: () => Promise<Arrival[]>;
  markArrivalSeen: (id: string) => Promise<unknown>;
  now: () => number;
};

const serviceSources: RootsSources = {
  listRoots: () => scenesApi.listRoots(),
  refreshWorlds,
  listArrivals: arrivalsApi.list,
  markArrivalSeen: arrivalsApi.markSeen,
  now: () => Date.now(),
};

/**
 * One value whose loads may overlap: the value set last wins, whether by a direct set or by the
 * load started last, so a slow older answer never overwrites a newer one.
 */
class LatestValue<T> {
  private version = 0;
  constructor(
    public value: T,
    private readonly changed: () => void,
  ) {}

  set(value: T): void {
    this.version++;
    this.value = value;
    this.changed();
  }

  async load(request: () => Promise<T>): Promise<T> {
    const mine = ++this.version;
    const result = await request();
    if (this.version === mine) {
      this.value = result;
      this.changed();
    }
    return result;
  }
}

export type RootsStore = ReturnType<typeof createRootsStore>;

export function createRootsStore(sources: RootsSources = serviceSources) {
  const listeners = new Set<() => void>();
  let snapshot: RootsState = { roots: null, arrivals: null };
  const changed = () => {
    snapshot = { roots: roots.value, arrivals: arrivals.value };
    for (const listener of listeners) listener();
  };
  const roots = new LatestValue<Scene[] | null>(null, changed);
  const arrivals = new LatestValue<Arrival[] | null>(null, changed);
  let startedAt = 0;
  let refreshed = false;

  // A failed load of the arrivals is ignored: they stay as they were.
  const loadArrivals = () => arrivals.load(sources.listArrivals).catch(() => undefined);

  return {
    getState: (): RootsState => snapshot,
    subscribe: (listener: () => void): (() => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    patchRoots: (next: Scene[] | null) => roots.set(next),

    /** The worlds, or null when a refresh ran less than 5 s ago and this one is not forced. */
    refresh: async ({ force = false }: { force?: boolean } = {}): Promise<Scene[] | null> => {
      const now = sources.now();
      if (!force && startedAt !== 0 && now - startedAt < REFRESH_THROTTLE_MS) return null;
      const first = !refreshed;
      refreshed = true;
      startedAt = now;
      void loadArrivals();
      return roots.load(first ? sources.listRoots : sources.refreshWorlds);
    },

    markSeen: async (id: string): Promise<void> => {
      arrivals.set((arrivals.value ?? []).filter((item) => item.scene_id !== id && item.world_id !== id));
      try {
        await sources.markArrivalSeen(id);
      } catch {
        await loadArrivals();
      }
    },
  };
}

export function useRootsStore() {
  const [store] = useState(() => createRootsStore());
  const { roots, arrivals } = useSyncExternalStore(store.subscribe, store.getState);

  useEffect(() => {
    // Refreshes on focus and visibility ignore their failures.
    const refreshQuietly = () => void store.refresh().catch(() => undefined);
    const onVisibility = () => {
      if (document.visibilityState !== "hidden") refreshQuietly();
    };
    window.addEventListener("focus", refreshQuietly);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("focus", refreshQuietly);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [store]);

  // A refresh the user stream asks for ignores its failure.
  useMeStream(useCallback(() => void store.refresh({ force: true }).catch(() => undefined), [store]));

  return { roots, arrivals, patchRoots: store.patchRoots, refresh: store.refresh, markSeen: store.markSeen };
}
