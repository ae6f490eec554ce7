import { parseHex, toHex } from "./pixels";

export type Hsv = { hue: number; saturation: number; value: number };

export function hsvToHex({ hue, saturation, value }: Hsv): string {
  const channel = (n: number) => {
    const k = (n + hue / 60) % 6;
    return (value - value * saturation * Math.max(0, Math.min(k, 4 - k, 1))) * 255;
  };
  return toHex([channel(5), channel(3), channel(1)]);
}

export function hexToHsv(hex: string): Hsv | null {
  const rgb = parseHex(hex);
  if (!rgb) return null;
  const [r, g, b] = rgb.map((c) => c / 255);
  const max = Math.max(r, g, b);
  const range = max - Math.min(r, g, b);
  let hue = 0;
  if (range > 0) {
    if (max === r) hue = 60 * (((g - b) / range) % 6);
    else if (max === g) hue = 60 * ((b - r) / range + 2);
    else hue = 60 * ((r - g) / range + 4);
  }
  if (hue < 0) hue += 360;
  return { hue, saturation: max === 0 ? 0 : range / max, value: max };
}

/** A colour from the service or a draft, taken only in the one form the page can use safely. */
export function asHexColour(value: unknown): string | null {
  return typeof value === "string" && /^#[0-9a-f]{6}$/i.test(value) ? value.toLowerCase() : null;
}
