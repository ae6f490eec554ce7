// Colours of cells and scene tints. Tints come from people and may be anything, so a glyph gets a
// shade of its tint that stays readable on each theme's page ground.

export const TINTS = ["#34c759", "#0a84ff", "#bf5af2", "#ff9f0a", "#ffd60a", "#ff453a", "#30c7c4", "#ff375f", "#5e5ce6"];

const OWN_COLOR = /^#?[0-9a-f]{3,8}$/i;

/** A colour from the service as "#" and hex digits ("#" put in front when missing); anything else is no colour. */
export function hexColor(value: unknown): string | undefined {
  const own = typeof value === "string" ? value.trim() : "";
  if (!OWN_COLOR.test(own)) return undefined;
  return own.startsWith("#") ? own : `#${own}`;
}

/** A cell's own colour when it is a hexadecimal colour, else a palette colour stable for its name. */
export function cellColor(cell: { color?: string | null; name?: string | null; type?: string | null; id?: string | null }): string {
  const own = hexColor(cell.color);
  if (own) return own;
  const key = cell.name || cell.type || cell.id || "";
  let h = 0;
  for (const char of key) h = (Math.imul(h, 31) + char.charCodeAt(0)) >>> 0;
  return TINTS[h % TINTS.length];
}

type Rgb = [number, number, number];

const LIGHT_GROUND: Rgb = [0xea / 255, 0xe5 / 255, 0xda / 255];
const DARK_GROUND: Rgb = [0x17 / 255, 0x15 / 255, 0x0f / 255];
const MIN_CONTRAST = 3;

function parseTint(tint: string): Rgb | null {
  let digits = tint.replace(/[^0-9a-f]/gi, "");
  if (digits.length === 3) digits = [...digits].map((d) => d + d).join("");
  else if (digits.length === 8) digits = digits.slice(2);
  if (digits.length !== 6) return null;
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16) / 255) as Rgb;
}

const quantise = (c: Rgb): Rgb => c.map((v) => Math.round(v * 255) / 255) as Rgb;

function luminance([r, g, b]: Rgb): number {
  const lin = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrast(a: Rgb, b: Rgb): number {
  const [la, lb] = [luminance(quantise(a)), luminance(quantise(b))];
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// The least change (u from 0 to 1) toward black or white at which the tint reads on the ground.
function readableOn(ground: Rgb, shade: (u: number) => Rgb): Rgb {
  const passes = (u: number) => contrast(shade(u), ground) >= MIN_CONTRAST;
  let lo = 0;
  let hi = passes(0) ? 0 : 1;
  for (let step = 0; step < 20 && hi - lo > 0.0005; step++) {
    const mid = (lo + hi) / 2;
    if (passes(mid)) hi = mid;
    else lo = mid;
  }
  return quantise(shade(hi));
}

const hex = (c: Rgb) => `#${c.map((v) => Math.round(v * 255).toString(16).padStart(2, "0")).join("")}`;

export type TintStyle = { "--scene-tint-light"?: string; "--scene-tint-dark"?: string };

// A world uses a handful of tints across many rows; each is worked out once.
const tintCache = new Map<string, TintStyle>();
const TINT_CACHE_LIMIT = 512;

export function tintStyle(tint: string | null | undefined): TintStyle {
  if (!tint) return {};
  const known = tintCache.get(tint);
  if (known) return { ...known };
  const style = computeTintStyle(tint);
  if (tintCache.size >= TINT_CACHE_LIMIT) tintCache.clear();
  tintCache.set(tint, style);
  return { ...style };
}

function computeTintStyle(tint: string): TintStyle {
  const rgb = parseTint(tint);
  if (!rgb) return {};
  const [r, g, b] = rgb;
  const darker = (u: number): Rgb => [r * (1 - u), g * (1 - u), b * (1 - u)];
  const lighter = (u: number): Rgb => [r + (1 - r) * u, g + (1 - g) * u, b + (1 - b) * u];
  return {
    "--scene-tint-light": hex(readableOn(LIGHT_GROUND, darker)),
    "--scene-tint-dark": hex(readableOn(DARK_GROUND, lighter)),
  };
}
