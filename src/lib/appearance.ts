import { useSyncExternalStore } from "react";
import { invokeHost, isDesktopHost } from "./host";

export type Appearance = "system" | "light" | "dark";
export type Theme = "light" | "dark";

export const APPEARANCE_OPTIONS: { value: Appearance; label: string }[] = [
  { value: "system", label: "System" },
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
];

// index.html's boot script reads the same key before this module loads.
const STORAGE_KEY = "tovrel_appearance";
const DARK_QUERY = "(prefers-color-scheme: dark)";

export function readStoredAppearance(): Appearance {
  try {
    const value = localStorage.getItem(STORAGE_KEY);
    return value === "light" || value === "dark" ? value : "system";
  } catch {
    return "system";
  }
}

function systemQuery(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
}

export function resolveTheme(choice: Appearance, systemDark: boolean): Theme {
  if (choice !== "system") return choice;
  return systemDark ? "dark" : "light";
}

let choice: Appearance = readStoredAppearance();
let resolved: Theme = resolveTheme(choice, systemQuery()?.matches ?? false);
const subscribers = new Set<() => void>();
let watchingSystem = false;

function applyDataTheme(): void {
  document.documentElement.setAttribute("data-theme", resolved);
}

function reResolve(): void {
  resolved = resolveTheme(choice, systemQuery()?.matches ?? false);
}

function tell(): void {
  for (const subscriber of subscribers) subscriber();
}

/** In the host, the native window follows the choice ("system": the window follows the OS). */
export async function applyWindowTheme(): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    await invokeHost("plugin:window|set_theme", { label: "main", value: choice === "system" ? null : choice });
  } catch (error) {
    console.error("[appearance] could not set the window theme:", error);
  }
}

export function initAppearance(): void {
  reResolve();
  applyDataTheme();
  void applyWindowTheme();
  if (watchingSystem) return;
  const query = systemQuery();
  if (!query) return;
  watchingSystem = true;
  query.addEventListener("change", () => {
    if (choice !== "system") return;
    reResolve();
    applyDataTheme();
    tell();
  });
}

export function setAppearance(next: Appearance): void {
  choice = next;
  try {
    localStorage.setItem(STORAGE_KEY, next);
  } catch {
    // A full or disabled store still lets the page switch for this session.
  }
  void applyWindowTheme();
  reResolve();
  applyDataTheme();
  tell();
}

function subscribe(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

export const getAppearance = (): Appearance => choice;
export const getResolvedTheme = (): Theme => resolved;

export const useAppearance = (): Appearance => useSyncExternalStore(subscribe, getAppearance);
export const useResolvedTheme = (): Theme => useSyncExternalStore(subscribe, getResolvedTheme);
