// Scene snapshots kept in local storage so that a scene shows at once on the next visit.
// The cache is best effort: it never throws and gives up its own entries first when the store
// is full, also to make room for other settings (`safeSetItem`).

export const SCENE_KEY_PREFIX = "tovrel.scene.";
export const SCENE_LRU_KEY = "tovrel.scene.lru";
export const MAX_CACHED_SCENES = 12;
export const CACHE_MAX_AGE_MS = 86_400_000;

export type CachedScene<T = unknown> = { v: 2; savedAt: number; payload: T };

export function listCachedSceneIds(): string[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(SCENE_LRU_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === "string") : [];
  } catch {
    return [];
  }
}

export function readCachedScene<T = unknown>(sceneId: string, now = Date.now()): T | null {
  try {
    const raw = localStorage.getItem(SCENE_KEY_PREFIX + sceneId);
    if (raw === null) return null;
    const entry = JSON.parse(raw) as Partial<CachedScene<T>> | null;
    if (!entry || entry.v !== 2 || typeof entry.savedAt !== "number") return null;
    if (now - entry.savedAt > CACHE_MAX_AGE_MS) return null;
    return entry.payload ?? null;
  } catch {
    return null;
  }
}

function removeEntry(sceneId: string): void {
  try {
    localStorage.removeItem(SCENE_KEY_PREFIX + sceneId);
  } catch {
    // Nothing more can be done about a store that refuses even removals.
  }
}

export function writeCachedScene(sceneId: string, payload: unknown, now = Date.now()): void {
  const entry = JSON.stringify({ v: 2, savedAt: now, payload } satisfies CachedScene);
  const order = [sceneId, ...listCachedSceneIds().filter((id) => id !== sceneId)];
  while (order.length > MAX_CACHED_SCENES) removeEntry(order.pop()!);
  const store = () => {
    localStorage.setItem(SCENE_KEY_PREFIX + sceneId, entry);
    localStorage.setItem(SCENE_LRU_KEY, JSON.stringify(order));
  };
  try {
    store();
  } catch {
    if (order.length <= 1) return;
    removeEntry(order.pop()!);
    try {
      store();
    } catch {
      // The store stays full; the scene is simply not cached this time.
    }
  }
}

/** A local-storage write that evicts cached scenes, oldest first, until it fits. Never throws. */
export function safeSetItem(key: string, value: string): boolean {
  const order = listCachedSceneIds();
  for (;;) {
    try {
      localStorage.setItem(key, value);
      return true;
    } catch {
      if (order.length === 0) return false;
      removeEntry(order.pop()!);
      try {
        localStorage.setItem(SCENE_LRU_KEY, JSON.stringify(order));
      } catch {
        // The shorter list is written on the next round or the next cache write.
      }
    }
  }
}
