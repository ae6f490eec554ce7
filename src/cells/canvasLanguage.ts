import { useSyncExternalStore } from "react";

// The global canvas language as the signed-in gate sets it from the user's profile. The per-cell
// overrides and the offered languages come with the translation screens.

const LANGUAGE_KEY = "tovrel.canvas.language";

/** "en-US" and "en_GB" are both "en". */
export function baseLanguageCode(code: string | null | undefined): string | null {
  if (!code) return null;
  const base = code.toLowerCase().split(/[-_]/)[0];
  return base === "" ? null : base;
}

function readStored(): string | null {
  try {
    return baseLanguageCode(localStorage.getItem(LANGUAGE_KEY));
  } catch {
    return null;
  }
}

let globalLanguage = readStored();
const subscribers = new Set<() => void>();

export function setGlobalLanguage(code: string | null | undefined): void {
  const next = baseLanguageCode(code);
  if (next === globalLanguage) return;
  globalLanguage = next;
  try {
    if (next === null) localStorage.removeItem(LANGUAGE_KEY);
    else localStorage.setItem(LANGUAGE_KEY, next);
  } catch {
    // The language still applies for this page load.
  }
  for (const subscriber of subscribers) subscriber();
}

function subscribe(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

export function useGlobalLanguage(): [string | null, typeof setGlobalLanguage] {
  return [useSyncExternalStore(subscribe, () => globalLanguage), setGlobalLanguage];
}
