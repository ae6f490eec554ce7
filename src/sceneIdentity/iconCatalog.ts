import { iconsApi } from "../lib/api/search";
import { iconFor } from "../icons/iconFor";
import { ICON_SYMBOLS } from "../icons/symbols";

export type DrawnIcon = { id: string; url: string; words: string[] };
export type Tint = { name: string; hex: string };

export type IconCatalog = {
  /** Names offered, in order, one per distinct drawing. */
  icons: string[];
  /** Offered name -> its search words, lower case. */
  words: Map<string, string[]>;
  drawn: (DrawnIcon & { split: string[] })[];
  tints: Tint[];
};

export const EMPTY_CATALOG: IconCatalog = { icons: [], words: new Map(), drawn: [], tints: [] };

const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const texts = (value: unknown): string[] => list(value).filter((v): v is string => typeof v === "string");

/** Builds the picker's catalog from the service's answer: names that share a drawing become one icon found by all their words. */
export function prepareCatalog(raw: unknown): IconCatalog {
  const answer = (raw ?? {}) as Record<string, unknown>;
  const keywords = (answer.iconKeywords ?? {}) as Record<string, unknown>;
  const icons: string[] = [];
  const words = new Map<string, string[]>();
  const offeredFor = new Map<string, string>();
  for (const group of list(answer.sceneIcons)) {
    for (const name of texts((group as { icons?: unknown } | null)?.icons)) {
      const drawing = iconFor(name);
      if (drawing === undefined) continue;
      let offered = offeredFor.get(drawing);
      if (offered === undefined) {
        offered = name;
        offeredFor.set(drawing, name);
        icons.push(name);
        words.set(name, []);
      }
      // Only names of the table itself (a trailing ".fill" aside) lend their words.
      const entry = name.toLowerCase().replace(/\.fill$/, "");
      if (!Object.hasOwn(ICON_SYMBOLS, entry) && !Object.hasOwn(ICON_SYMBOLS, name.toLowerCase())) continue;
      const own = words.get(offered)!;
      own.push(...name.toLowerCase().split(".").filter(Boolean));
      for (const phrase of texts(keywords[name])) own.push(...phrase.toLowerCase().split(/\s+/).filter(Boolean));
    }
  }
  const drawn = list(answer.drawnIcons).flatMap((d) => {
    const icon = d as Partial<DrawnIcon> | null;
    if (typeof icon?.id !== "string" || typeof icon.url !== "string") return [];
    const own = texts(icon.words);
    return [{ id: icon.id, url: icon.url, words: own, split: own.flatMap((w) => w.toLowerCase().split(/\s+/)).filter(Boolean) }];
  });
  const tints = list(answer.tintColors).filter(
    (t): t is Tint => typeof (t as Tint | null)?.name === "string" && typeof (t as Tint).hex === "string",
  );
  return { icons, words, drawn, tints };
}

let shared: Promise<IconCatalog> | null = null;

/** One request per page life while it succeeds; a failure is forgotten so the next opening asks again. */
export function loadIconCatalog(): Promise<IconCatalog> {
  if (!shared) {
    const pending = iconsApi.list("scene").then(prepareCatalog);
    shared = pending;
    pending.catch(() => {
      if (shared === pending) shared = null;
    });
  }
  return shared;
}

export function forgetIconCatalog(): void {
  shared = null;
}

export function searchIcons(catalog: IconCatalog | null, query: string): string[] {
  const q = query.trim().toLowerCase();
  if (!catalog) return [];
  if (!q) return [...catalog.icons];
  const joined = q.replace(/\s+/g, ".");
  const parts = q.split(/[\s.]+/).filter(Boolean);
  const first = catalog.icons.filter((name) => name.toLowerCase().includes(joined));
  const taken = new Set(first);
  const rest = catalog.icons.filter(
    (name) => !taken.has(name) && parts.every((part) => (catalog.words.get(name) ?? []).some((word) => word.startsWith(part))),
  );
  return [...first, ...rest];
}

export function searchDrawnIcons(catalog: IconCatalog | null, query: string): DrawnIcon[] {
  if (!catalog) return [];
  const words = query.trim().toLowerCase().split(/\s+/).filter(Boolean);
  return catalog.drawn.filter((icon) => words.every((w) => icon.split.some((own) => own.startsWith(w))));
}
