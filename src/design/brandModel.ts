import { asHexColour } from "./colour";
import { colourDistance, parseHex } from "./pixels";

export type LogoSlot = "light" | "dark" | "mark";

export type Brand = {
  name?: string;
  website?: string;
  accent?: string;
  base?: string;
  ground?: string;
  groundDark?: string;
  display?: string;
  fonts?: unknown;
  text?: string;
  radius?: number;
  logo?: Partial<Record<LogoSlot, string>>;
  logoOnShare?: boolean;
  preview?: { cell?: string; scene?: string; view?: string };
};

export type ColourCheck = { level: "warn" | "alert"; text: string; suggest?: string };

export type BrandState = {
  brand: Brand | null;
  inherited: Brand | null;
  look: { checks?: ColourCheck[]; tokens?: Record<string, string> };
  options: {
    bases?: { id: string; says?: string }[];
    display?: string[];
    radius?: { id: number; name?: string }[];
  };
};

export const BRAND_BASES: Record<string, { name: string; light: [string, string]; dark: [string, string]; describe: string }> = {
  paper: { name: "Paper", light: ["#f2eee5", "#1b1b1d"], dark: ["#1e1c16", "#ece8df"], describe: "warm paper in light, the app's own dark in dark" },
  white: { name: "White", light: ["#ffffff", "#16181d"], dark: ["#111214", "#ececec"], describe: "clean white in light, neutral black in dark" },
  stone: { name: "Stone", light: ["#ebebe8", "#121314"], dark: ["#131415", "#e8e8e5"], describe: "cool concrete grey in light, graphite in dark" },
  dark: { name: "Dark first", light: ["#121212", "#ededed"], dark: ["#0c0c0c", "#ededed"], describe: "dark for every viewer, in light mode too" },
};

export const HEADING_FACES: Record<string, { weight: number; stretch?: string; size: number; describe: string }> = {
  Inter: { weight: 600, size: 34, describe: "Plain and exact" },
  Fraunces: { weight: 460, size: 36, describe: "Warm, bookish" },
  "Instrument Serif": { weight: 400, size: 40, describe: "Editorial" },
  Archivo: { weight: 760, stretch: "118%", size: 31, describe: "Wide, loud" },
};

export const CORNER_NAMES: Record<number, string> = { 0: "Square", 8: "Soft", 14: "Round" };

export const ACCENT_SWATCHES = ["#315fc5", "#a84638", "#7656c8", "#2e7d4f", "#a87515", "#0f7c86", "#8e3b6b"];
export const DEFAULT_ACCENT = "#315fc5";

export const LOGO_SLOTS: { slot: LogoSlot; name: string; ground: string }[] = [
  { slot: "light", name: "On light", ground: "#f2eee5" },
  { slot: "dark", name: "On dark", ground: "#17150f" },
  { slot: "mark", name: "Mark", ground: "#1e1c16" },
];

export const MAX_DRAFT_FILES = 6;

/** A draft's fields replace the copy's, but its logos fill only the slots it names. */
export function mergeDraft(copy: Brand, draft: Brand): Brand {
  const merged: Brand = { ...copy, ...draft };
  if (draft.logo) merged.logo = { ...copy.logo, ...draft.logo };
  return merged;
}

export function countSources(website: string, links: string, files: readonly File[]): number {
  const linkCount = links.split("\n").filter((line) => line.trim() !== "").length;
  return (website.trim() ? 1 : 0) + linkCount + files.length;
}

export function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

/** The first family of a font-family list, without quotes. */
export function faceOf(display: string | undefined): string {
  const first = (display ?? "").split(",")[0].trim().replace(/^["']|["']$/g, "");
  return first || "Inter";
}

/** A description as a sentence: a capital first letter and a final full stop. */
export function asSentence(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return "";
  const capital = trimmed[0].toUpperCase() + trimmed.slice(1);
  return /[.!?]$/.test(capital) ? capital : `${capital}.`;
}

export function baseCards(state: BrandState, current: string | undefined) {
  const says = new Map((state.options.bases ?? []).map((base) => [base.id, base.says]));
  const ids = [...says.keys()];
  const chosen = current ?? "paper";
  if (!ids.includes(chosen)) ids.push(chosen);
  return ids
    .filter((id) => id in BRAND_BASES)
    .map((id) => ({ id, ...BRAND_BASES[id], describe: asSentence(says.get(id) || BRAND_BASES[id].describe) }));
}

export function faceCards(state: BrandState, display: string | undefined) {
  const faces = [...(state.options.display ?? [])];
  const chosen = faceOf(display);
  if (!faces.includes(chosen)) faces.push(chosen);
  return faces.map((face) => {
    const known = HEADING_FACES[face];
    return { face, weight: known?.weight ?? 500, stretch: known?.stretch, size: known?.size ?? 32, describe: known?.describe ?? "" };
  });
}

export function radiusCards(state: BrandState, radius: number | undefined) {
  const offered = (state.options.radius ?? []).filter((entry) => Number.isFinite(entry.id));
  const chosen = radius ?? 0;
  const cards = offered.map((entry) => ({ id: entry.id, name: entry.name }));
  if (!cards.some((card) => card.id === chosen)) cards.push({ id: chosen, name: undefined });
  return cards.map((card) => ({ id: card.id, name: card.name || CORNER_NAMES[card.id] || `${card.id}px` }));
}

/** Logo colours worth offering next to the swatches: those not within 28 of one. */
export function logoAccents(palette: readonly string[]): string[] {
  const swatches = ACCENT_SWATCHES.map((hex) => parseHex(hex)!);
  return palette.filter((hex) => {
    const colour = parseHex(hex);
    return colour !== null && swatches.every((swatch) => colourDistance(colour, swatch) > 28);
  });
}

export function isOwnAccent(accent: string | undefined): boolean {
  return !!accent && !ACCENT_SWATCHES.includes(accent.toLowerCase());
}

/** The fields whose change asks the service to check the colours again. */
export function checkKey(brand: Brand | null): string {
  if (!brand) return "";
  return JSON.stringify([brand.accent ?? null, brand.base ?? null, brand.ground ?? null, brand.groundDark ?? null]);
}

/** Colours that reach styles are used only as #rrggbb; anything else is treated as unset. */
export function safeColour(value: unknown): string | undefined {
  return asHexColour(value) ?? undefined;
}
