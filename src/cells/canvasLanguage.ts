import { createElement, useEffect, useSyncExternalStore } from "react";
import { serviceFetch } from "../lib/server";

// The language into which framed cells are translated: one global choice and per-cell overrides
// (the empty text keeps a cell in its original language), plus the languages the service offers.
// Read once when the script loads; every change tells all subscribers at once.

const LANGUAGE_KEY = "tovrel.canvas.language";
const OVERRIDES_KEY = "tovrel.canvas.overrides";
const LANGUAGES_KEY = "tovrel.canvas.languages";

/** "en-US" and "en_GB" are both "en". */
export function baseLanguageCode(code: string | null | undefined): string | null {
  if (!code) return null;
  const base = code.toLowerCase().split(/[-_]/)[0];
  return base === "" ? null : base;
}

function readJson<T>(key: string, valid: (value: unknown) => value is T, fallback: T): T {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return fallback;
    const value: unknown = JSON.parse(text);
    return valid(value) ? value : fallback;
  } catch {
    return fallback;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // The choice still applies for this page load.
  }
}

const isOverrides = (value: unknown): value is Record<string, string> =>
  value !== null && typeof value === "object" && !Array.isArray(value) && Object.values(value).every((v) => typeof v === "string");
const isCodeList = (value: unknown): value is string[] => Array.isArray(value) && value.every((v) => typeof v === "string");

let globalLanguage: string | null = (() => {
  try {
    return baseLanguageCode(localStorage.getItem(LANGUAGE_KEY));
  } catch {
    return null;
  }
})();
let overrides: Record<string, string> = readJson(OVERRIDES_KEY, isOverrides, {});
let offered: string[] = readJson(LANGUAGES_KEY, isCodeList, []);
const subscribers = new Set<() => void>();

function tell(): void {
  for (const subscriber of subscribers) subscriber();
}

function subscribe(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

export function setGlobalLanguage(code: string | null | undefined): void {
  const next = baseLanguageCode(code);
  if (next === globalLanguage) return;
  globalLanguage = next;
  write(LANGUAGE_KEY, next);
  tell();
}

export function useGlobalLanguage(): [string | null, typeof setGlobalLanguage] {
  return [useSyncExternalStore(subscribe, () => globalLanguage, () => null), setGlobalLanguage];
}

export function effectiveLanguage(cellId: string | null | undefined): string | null {
  if (cellId && cellId in overrides) return overrides[cellId] || null;
  return globalLanguage;
}

export function setCellLanguage(cellId: string | null | undefined, code: string | null | undefined): void {
  if (!cellId) {
    setGlobalLanguage(code);
    return;
  }
  const next = baseLanguageCode(code);
  if (next === effectiveLanguage(cellId)) return;
  overrides = { ...overrides, [cellId]: next ?? "" };
  write(OVERRIDES_KEY, JSON.stringify(overrides));
  tell();
}

export function useCanvasLanguage(cellId: string | null | undefined): [string | null, (code: string | null) => void] {
  const language = useSyncExternalStore(subscribe, () => effectiveLanguage(cellId), () => null);
  return [language, (code) => setCellLanguage(cellId, code)];
}

export function hasCanvasOverrides(): boolean {
  return Object.keys(overrides).length > 0;
}

export function clearCanvasOverrides(): void {
  if (!hasCanvasOverrides()) return;
  overrides = {};
  write(OVERRIDES_KEY, null);
  tell();
}

// --- offered languages ---

let offeredFetch: Promise<void> | null = null;

function fetchOfferedLanguages(baseUrl: string): void {
  if (offeredFetch) return;
  offeredFetch = serviceFetch(`${baseUrl}/widget/translate/languages`)
    .then((answer) => (answer.ok ? answer.json() : Promise.reject(new Error(String(answer.status)))))
    .then((body: unknown) => {
      const list = (body as { languages?: unknown })?.languages;
      const codes = Array.isArray(list) ? list.filter((code): code is string => typeof code === "string" && code.length >= 2 && code.length <= 3) : [];
      if (codes.length === 0 || JSON.stringify(codes) === JSON.stringify(offered)) return;
      offered = codes;
      write(LANGUAGES_KEY, JSON.stringify(codes));
      tell();
    })
    .catch(() => {
      // Not retried: the stored list, or the browser's own languages, serve meanwhile.
    });
}

export type LanguageOption = { code: string; name: string };

export function languageName(code: string): string {
  try {
    const name = new Intl.DisplayNames([code], { type: "language" }).of(code);
    if (name && name !== code) return name.charAt(0).toLocaleUpperCase(code) + name.slice(1);
  } catch {
    // no display names for this code
  }
  return code.toUpperCase();
}

export function languageOptions(preferred: readonly string[], offeredCodes: readonly string[]): LanguageOption[] {
  const codes: string[] = [];
  for (const code of [...preferred.map(baseLanguageCode), ...offeredCodes]) if (code && !codes.includes(code)) codes.push(code);
  return codes.map((code) => ({ code, name: languageName(code) }));
}

function browserLanguages(): readonly string[] {
  if (navigator.languages?.length) return navigator.languages;
  return navigator.language ? [navigator.language] : [];
}

export function useLanguageOptions(baseUrl: string | null | undefined): LanguageOption[] {
  useEffect(() => {
    if (baseUrl) fetchOfferedLanguages(baseUrl);
  }, [baseUrl]);
  const codes = useSyncExternalStore(subscribe, () => offered, () => offered);
  return languageOptions(browserLanguages(), codes);
}

export function CanvasLanguagePicker({ className, serverBaseUrl }: { className?: string; serverBaseUrl?: string | null }) {
  const options = useLanguageOptions(serverBaseUrl);
  const [language] = useGlobalLanguage();
  const base = className || "canvas-language-picker";
  return createElement(
    "select",
    {
      className: language ? `${base} active` : base,
      "aria-label": "Translate canvases",
      title: "Translate canvases",
      value: language ?? "",
      onChange: (event: { target: { value: string } }) => setGlobalLanguage(event.target.value || null),
    },
    createElement("option", { value: "" }, "Original"),
    ...options.map((option) => createElement("option", { key: option.code, value: option.code }, option.name)),
  );
}
