// Pixel work on plain RGBA buffers, so every rule can be tested without a canvas; the canvas layer in
// logoImage.ts only decodes into these buffers and encodes the result.

export type PixelImage = { width: number; height: number; data: Uint8ClampedArray };
export type Rgb = [number, number, number];

export type LogoOptions = {
  removeBackground: boolean;
  trim: boolean;
  padding: number;
  square: boolean;
  tint: string | null;
};

export const DEFAULT_LOGO_OPTIONS: LogoOptions = {
  removeBackground: true,
  trim: true,
  padding: 0.08,
  square: false,
  tint: null,
};

export function colourDistance(a: Rgb, b: Rgb): number {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

export function parseHex(text: string): Rgb | null {
  const match = /^#([0-9a-f]{6})$/i.exec(text.trim());
  if (!match) return null;
  const n = parseInt(match[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export function toHex([r, g, b]: Rgb): string {
  return "#" + [r, g, b].map((c) => Math.round(c).toString(16).padStart(2, "0")).join("");
}

function pixelAt(image: PixelImage, x: number, y: number): [number, number, number, number] {
  const i = (y * image.width + x) * 4;
  const d = image.data;
  return [d[i], d[i + 1], d[i + 2], d[i + 3]];
}

/** The flat colour the four corners agree on, or null when the picture has no such ground. */
export function detectBackground(image: PixelImage): Rgb | null {
  const right = image.width - 1;
  const bottom = image.height - 1;
  const corners = [pixelAt(image, 0, 0), pixelAt(image, right, 0), pixelAt(image, 0, bottom), pixelAt(image, right, bottom)];
  const first: Rgb = [corners[0][0], corners[0][1], corners[0][2]];
  for (const [r, g, b, a] of corners) {
    if (a < 250 || colourDistance([r, g, b], first) > 24) return null;
  }
  return first;
}

type InkVisit = (ink: Rgb, original: Rgb, coverage: number) => void;

/** Visits the pixels that carry the drawing, with the colour the ink would have on its own. */
export function visitInk(image: PixelImage, visit: InkVisit): void {
  const background = detectBackground(image);
  const d = image.data;
  for (let i = 0; i < d.length; i += 4) {
    const colour: Rgb = [d[i], d[i + 1], d[i + 2]];
    if (!background) {
      if (d[i + 3] >= 160) visit(colour, colour, d[i + 3] / 255);
      continue;
    }
    let coverage = 0;
    for (let k = 0; k < 3; k++) {
      const c = colour[k];
      const b = background[k];
      const part = c > b ? (c - b) / (255 - b) : b > 0 ? (b - c) / b : 0;
      if (part > coverage) coverage = part;
    }
    // At most 0.01 is ground; faint edges below 0.6 are left out so they cannot skew the colour.
    if (coverage < 0.6) continue;
    const ink = colour.map((c, k) => {
      const b = background[k];
      return Math.min(255, Math.max(0, Math.round(b + (c - b) / coverage)));
    }) as Rgb;
    visit(ink, colour, coverage);
  }
}

export function removeBackground(image: PixelImage, background: Rgb): PixelImage {
  const data = new Uint8ClampedArray(image.data);
  const [br, bg, bb] = background;
  // Compared squared: this loop runs over every pixel of a 1600-pixel picture on each change.
  for (let i = 0; i < data.length; i += 4) {
    const dr = data[i] - br;
    const dg = data[i + 1] - bg;
    const db = data[i + 2] - bb;
    const squared = dr * dr + dg * dg + db * db;
    if (squared < 28 * 28) data[i + 3] = 0;
    else if (squared < 56 * 56) data[i + 3] = Math.round((data[i + 3] * (Math.sqrt(squared) - 28)) / 28);
  }
  return { width: image.width, height: image.height, data };
}

function crop(image: PixelImage, left: number, top: number, width: number, height: number): PixelImage {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    const from = ((top + y) * image.width + left) * 4;
    data.set(image.data.subarray(from, from + width * 4), y * width * 4);
  }
  return { width, height, data };
}

export function trimImage(image: PixelImage): PixelImage {
  let left = image.width;
  let right = -1;
  let top = image.height;
  let bottom = -1;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      if (image.data[(y * image.width + x) * 4 + 3] <= 8) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) return image;
  return crop(image, left, top, right - left + 1, bottom - top + 1);
}

export function tintImage(image: PixelImage, tint: Rgb): PixelImage {
  const data = new Uint8ClampedArray(image.data);
  for (let i = 0; i < data.length; i += 4) {
    data[i] = tint[0];
    data[i + 1] = tint[1];
    data[i + 2] = tint[2];
  }
  return { width: image.width, height: image.height, data };
}

export function padImage(image: PixelImage, padding: number, square: boolean): PixelImage {
  const longer = Math.max(image.width, image.height);
  const p = Math.round(longer * padding);
  const width = square ? longer + 2 * p : image.width + 2 * p;
  const height = square ? longer + 2 * p : image.height + 2 * p;
  const left = Math.round((width - image.width) / 2);
  const top = Math.round((height - image.height) / 2);
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < image.height; y++) {
    const from = y * image.width * 4;
    data.set(image.data.subarray(from, from + image.width * 4), ((top + y) * width + left) * 4);
  }
  return { width, height, data };
}

/** Background removal, trim, tint and padding, in that order, on the decoded picture. */
export function processPixels(image: PixelImage, options: LogoOptions): PixelImage {
  let out = image;
  const background = options.removeBackground ? detectBackground(image) : null;
  if (background) out = removeBackground(out, background);
  if (options.trim) out = trimImage(out);
  const tint = options.tint ? parseHex(options.tint) : null;
  if (tint) out = tintImage(out, tint);
  return padImage(out, options.padding, options.square);
}

type Bucket = { count: number; weight: number; r: number; g: number; b: number };

export function paletteOfPixels(image: PixelImage): string[] {
  let visited = 0;
  const buckets = new Map<number, Bucket>();
  visitInk(image, (ink, original, coverage) => {
    visited++;
    if (Math.max(...ink) - Math.min(...ink) < 36) return;
    const key = ((ink[0] >> 4) << 8) | ((ink[1] >> 4) << 4) | (ink[2] >> 4);
    const bucket = buckets.get(key) ?? { count: 0, weight: 0, r: 0, g: 0, b: 0 };
    const weight = coverage ** 4;
    bucket.count++;
    bucket.weight += weight;
    bucket.r += original[0] * weight;
    bucket.g += original[1] * weight;
    bucket.b += original[2] * weight;
    buckets.set(key, bucket);
  });
  const kept: Rgb[] = [];
  for (const bucket of [...buckets.values()].sort((a, b) => b.count - a.count)) {
    if (kept.length === 4) break;
    if (bucket.count * 50 < visited || bucket.weight === 0) continue;
    const colour: Rgb = [bucket.r / bucket.weight, bucket.g / bucket.weight, bucket.b / bucket.weight];
    if (kept.every((other) => colourDistance(colour, other) > 64)) kept.push(colour);
  }
  return kept.map((colour) => toHex(colour.map(Math.round) as Rgb));
}

export function isSingleColourPixels(image: PixelImage): boolean {
  let reference: Rgb | null = null;
  let single = true;
  visitInk(image, (ink) => {
    if (!single) return;
    if (!reference) reference = ink;
    else if (colourDistance(ink, reference) > 70) single = false;
  });
  return single && reference !== null;
}
