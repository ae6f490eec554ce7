import { ICON_ALIASES, ICON_SYMBOLS } from "./symbols";

/** Adds each alias whose target is drawn as an entry of its own; answers how many were added. */
export function foldAliases(symbols: Record<string, string>, aliases: Record<string, string>): number {
  let added = 0;
  for (const [alias, target] of Object.entries(aliases)) {
    const drawing = symbols[target];
    if (drawing === undefined || alias in symbols) continue;
    symbols[alias] = drawing;
    added++;
  }
  return added;
}

foldAliases(ICON_SYMBOLS, ICON_ALIASES);

// Endings the service puts on names it shares with a plainer drawing ("person.circle.fill").
const ENDING = /^(fill|circle|circle\.fill|slash|2\.fill|3\.fill|badge.*)$/;

/** The drawing for a symbol name: as written (any case), else with one ending cut off. */
export function iconFor(name: string | null | undefined): string | undefined {
  if (!name) return undefined;
  const lower = name.toLowerCase();
  if (Object.hasOwn(ICON_SYMBOLS, lower)) return ICON_SYMBOLS[lower];
  for (let dot = lower.indexOf("."); dot !== -1; dot = lower.indexOf(".", dot + 1)) {
    if (!ENDING.test(lower.slice(dot + 1))) continue;
    const stem = lower.slice(0, dot);
    return Object.hasOwn(ICON_SYMBOLS, stem) ? ICON_SYMBOLS[stem] : undefined;
  }
  return undefined;
}

export function hasIcon(name: string | null | undefined): boolean {
  return iconFor(name) !== undefined;
}

/** Two letters for a cell type without an icon: the provider's first two, upper-cased. */
export function typeInitials(type: string | null | undefined): string {
  const provider = (type ?? "").toLowerCase().split("/")[0];
  return provider ? provider.slice(0, 2).toUpperCase() : "?";
}

const DRAWN_ICON = /^https?:\/\/[^/\s"')]+\/icons\/drawn\/[0-9a-f]{16}\.svg$/;

/** Whether a url is one of the service's drawn icons, the only kind shown as a mask. */
export function isDrawnIconUrl(url: string | null | undefined): url is string {
  return typeof url === "string" && DRAWN_ICON.test(url);
}
