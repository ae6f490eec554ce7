// The right-hand dock column: whether docked panels fit beside the main column and how wide they
// are. One store per page; the html element carries its outcome for the style sheet.
import { useSyncExternalStore } from "react";
import { safeSetItem } from "../lib/sceneCache";

export const DOCK_MIN_WIDTH = 420;
export const DOCK_DEFAULT_WIDTH = 460;
export const DOCK_MAIN_ROOM = 480;
export const DOCK_COLLAPSE_BELOW = DOCK_MIN_WIDTH - 72;
export const DOCK_WIDTH_KEY = "tovrel.dockWidth";
const DEFAULT_SIDEBAR_WIDTH = 264;

export type DockSnapshot = { present: boolean; width: number; max: number };

export function storedDockWidth(): number {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(DOCK_WIDTH_KEY);
  } catch {
    // storage off: the default
  }
  const width = stored === null || stored.trim() === "" ? NaN : Number(stored);
  return Number.isFinite(width) && width >= DOCK_MIN_WIDTH ? width : DOCK_DEFAULT_WIDTH;
}

export function dockSnapshot(windowWidth: number | null, sidebarWidth: number, preferred: number): DockSnapshot {
  if (windowWidth === null) return { present: false, width: preferred, max: preferred };
  const available = windowWidth - sidebarWidth - DOCK_MAIN_ROOM;
  return {
    present: available >= DOCK_MIN_WIDTH,
    width: Math.max(DOCK_MIN_WIDTH, Math.min(preferred, available)),
    max: Math.max(DOCK_MIN_WIDTH, available),
  };
}

export function createDockStore() {
  let sidebarWidth = DEFAULT_SIDEBAR_WIDTH;
  let preferred = storedDockWidth();
  let stash: number | null = null;
  const windowWidth = () => (typeof window === "undefined" ? null : window.innerWidth);
  let snapshot = dockSnapshot(windowWidth(), sidebarWidth, preferred);
  const listeners = new Set<() => void>();

  function apply(): void {
    if (typeof document === "undefined") return;
    const root = document.documentElement;
    root.classList.toggle("dock-column", snapshot.present);
    root.style.setProperty("--job-dock-w", `${snapshot.width}px`);
  }

  function recompute(): void {
    const next = dockSnapshot(windowWidth(), sidebarWidth, preferred);
    if (next.present === snapshot.present && next.width === snapshot.width && next.max === snapshot.max) return;
    snapshot = next;
    apply();
    for (const listener of listeners) listener();
  }

  const save = () => safeSetItem(DOCK_WIDTH_KEY, String(preferred));

  apply();
  if (typeof window !== "undefined") window.addEventListener("resize", recompute);

  return {
    getSnapshot: () => snapshot,
    subscribe: (listener: () => void): (() => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setSidebarWidth(width: number): void {
      if (width === sidebarWidth) return;
      sidebarWidth = width;
      recompute();
    },
    setWidth(requested: number): void {
      preferred = Math.round(Math.max(DOCK_MIN_WIDTH, Math.min(requested, snapshot.max)));
      recompute();
    },
    save,
    reset(): void {
      preferred = DOCK_DEFAULT_WIDTH;
      recompute();
      save();
    },
    /** Remembers the width a panel had before it was dragged shut, and stores it. */
    stashWidth(width: number): void {
      stash = width;
      preferred = width;
      save();
    },
    /** A panel opened again: it takes back the width it was dragged shut at. */
    restoreStash(): void {
      if (stash === null) return;
      preferred = stash;
      stash = null;
      recompute();
    },
  };
}

export type DockStore = ReturnType<typeof createDockStore>;

export const dockStore = createDockStore();

export const setDockSidebarWidth = (width: number): void => dockStore.setSidebarWidth(width);

export function useDockPresent(): boolean {
  return useSyncExternalStore(dockStore.subscribe, () => dockStore.getSnapshot().present);
}

export function useDockWidth(): { width: number; max: number } {
  const snapshot = useSyncExternalStore(dockStore.subscribe, dockStore.getSnapshot);
  return { width: snapshot.width, max: snapshot.max };
}
