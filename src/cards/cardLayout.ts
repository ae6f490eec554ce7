// Where each card of a turn sits: how big cards are for the room the stack has, and the spots of
// the three layouts (a row while the agent works, a small pile at rest, a grid once opened).
import { MARKS, personMark } from "../ui/personMark";

export type CardSize = { w: number; h: number; gap: number; fits: number };
export type CardSpot = {
  x: number;
  y: number;
  z: number;
  scale: number;
  tilt: number;
  shade?: number;
  under: boolean;
  hidden: boolean;
  origin: string;
};
export type StackMode = "row" | "pile" | "fanned";
export type StackLayout = { spots: Map<string, CardSpot>; height: number; width?: number };

const BASE_W = 112;
const BASE_H = 128;
/** Before the parent has been measured, the width of a phone-sized column. */
export const DEFAULT_STACK_WIDTH = 358;
export const FANNED_MAX = 12;
const PILE_SHOWN = 5;
const PILE_SCALE = 64 / 112;
const PILE_TILTS = [-2.5, 1.5, -1, 2.5, -1.5, 1];
const OP_LINE = 19;
const FANNED_ROW_EXTRA = 27;

export function cardSize(width: number): CardSize {
  const room = width > 0 ? width : DEFAULT_STACK_WIDTH;
  const fits = Math.min(5, Math.max(3, Math.floor((room + 5) / 117)));
  const w = Math.min(BASE_W, Math.floor((room - 5 * (fits - 1)) / fits));
  const h = Math.round((w * BASE_H) / BASE_W);
  const gap = Math.min(12, (room - fits * w) / (fits - 1));
  return { w, h, gap, fits };
}

const spot = (fields: Partial<CardSpot> & Pick<CardSpot, "x" | "y" | "z">): CardSpot => ({
  scale: 1,
  tilt: 0,
  under: false,
  hidden: false,
  origin: "50% 0",
  ...fields,
});

export function rowLayout(order: readonly string[], size: CardSize): StackLayout {
  const { w, h, gap, fits } = size;
  const spots = new Map<string, CardSpot>();
  order.forEach((id, i) => {
    if (i < fits) {
      spots.set(id, spot({ x: i * (w + gap), y: 8, z: 10 + fits - i }));
      return;
    }
    const depth = Math.min(i - fits + 1, 2);
    spots.set(
      id,
      spot({
        x: (fits - 1) * (w + gap),
        y: 8 - 4 * depth,
        z: Math.max(1, 8 - (i - fits)),
        scale: 1 - 0.06 * depth,
        shade: depth === 1 ? 0.62 : 0.45,
        under: true,
        hidden: i >= fits + 2,
      }),
    );
  });
  return { spots, height: 8 + h + OP_LINE };
}

export function pileLayout(ids: readonly string[]): StackLayout {
  const spots = new Map<string, CardSpot>();
  const firstShown = Math.max(0, ids.length - PILE_SHOWN);
  ids.forEach((id, i) => {
    if (i < firstShown) {
      spots.set(id, spot({ x: 0, y: 6, z: 0, scale: PILE_SCALE, hidden: true, origin: "0 0" }));
      return;
    }
    const k = i - firstShown;
    spots.set(id, spot({ x: 10 * k, y: 6, z: 10 + i, scale: PILE_SCALE, tilt: PILE_TILTS[i % PILE_TILTS.length], origin: "0 0" }));
  });
  const shown = ids.length - firstShown;
  return { spots, height: 84, width: shown === 0 ? 0 : (shown - 1) * 10 + 70 };
}

export function fannedLayout(ids: readonly string[], size: CardSize): StackLayout {
  const { w, h, gap, fits } = size;
  const spots = new Map<string, CardSpot>();
  ids.forEach((id, i) => {
    if (i >= FANNED_MAX) spots.set(id, spot({ x: 0, y: 0, z: 10, hidden: true }));
    else spots.set(id, spot({ x: (i % fits) * (w + gap), y: Math.floor(i / fits) * (h + FANNED_ROW_EXTRA), z: 10 }));
  });
  return { spots, height: Math.ceil(Math.min(ids.length, FANNED_MAX) / fits) * (h + FANNED_ROW_EXTRA) };
}

export function stackLayout(mode: StackMode, ids: readonly string[], order: readonly string[], size: CardSize): StackLayout {
  if (mode === "row") return rowLayout(order, size);
  if (mode === "pile") return pileLayout(ids);
  return fannedLayout(ids, size);
}

/** Left edge of the fold button: the right end of the grid's first row. */
export function foldLeft(count: number, size: CardSize): number {
  const n = Math.min(count, size.fits);
  return n * size.w + (n - 1) * size.gap;
}

export function spotTransform(spot: CardSpot): string {
  return `translate(${spot.x}px, ${spot.y}px) scale(${spot.scale}) rotate(${spot.tilt}deg)`;
}

/** Brings the cards with running steps to the front, each group keeping its order; the same order when nothing moves. */
export function workingFirst(order: readonly string[], working: ReadonlySet<string>): string[] {
  return [...order.filter((id) => working.has(id)), ...order.filter((id) => !working.has(id))];
}

/** The previous order without the ids that left, followed by the newcomers. */
export function carriedOrder(previous: readonly string[], ids: readonly string[]): string[] {
  const present = new Set(ids);
  const kept = previous.filter((id) => present.has(id));
  const known = new Set(kept);
  return [...kept, ...ids.filter((id) => !known.has(id))];
}

export function pluralNoun(noun: string, count: number): string {
  if (count === 1) return noun;
  if (noun.endsWith("y")) return `${noun.slice(0, -1)}ies`;
  if (noun.endsWith("ch") || noun.endsWith("s")) return `${noun}es`;
  return `${noun}s`;
}

export const avatarColor = (text: string): string => personMark(MARKS.card, text, text).color;

export const initialsOf = (text: string): string => personMark(MARKS.card, text, text).initials;
