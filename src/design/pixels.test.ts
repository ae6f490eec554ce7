import { describe, expect, it } from "vitest";
import {
  detectBackground,
  isSingleColourPixels,
  padImage,
  paletteOfPixels,
  processPixels,
  type PixelImage,
} from "./pixels";

type Rgba = [number, number, number, number];

// A picture filled with `ground`, with the given rectangles painted over it in order.
function picture(width: number, height: number, ground: Rgba, rects: [number, number, number, number, Rgba][] = []): PixelImage {
  const data = new Uint8ClampedArray(width * height * 4);
  const paint = (x0: number, y0: number, w: number, h: number, colour: Rgba) => {
    for (let y = y0; y < y0 + h; y++) for (let x = x0; x < x0 + w; x++) data.set(colour, (y * width + x) * 4);
  };
  paint(0, 0, width, height, ground);
  for (const [x, y, w, h, colour] of rects) paint(x, y, w, h, colour);
  return { width, height, data };
}

const at = (image: PixelImage, x: number, y: number) => [...image.data.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 4)];
const WHITE: Rgba = [255, 255, 255, 255];
const noPadding = { removeBackground: true, trim: true, padding: 0, square: false, tint: null };

describe("processPixels", () => {
  it("clears a flat white ground, keeps anti-aliased edges partly see-through and trims to the drawing", () => {
    // Black square at 3..6, a soft edge column at x=2 (distance 43 from white) and a near-white column at x=7.
    const logo = picture(12, 12, WHITE, [
      [3, 3, 4, 4, [0, 0, 0, 255]],
      [2, 3, 1, 4, [230, 230, 230, 255]],
      [7, 3, 1, 4, [240, 240, 240, 255]],
    ]);
    const out = processPixels(logo, noPadding);
    expect([out.width, out.height]).toEqual([5, 4]);
    expect(at(out, 0, 0)).toEqual([230, 230, 230, Math.round((255 * (25 * Math.sqrt(3) - 28)) / 28)]);
    expect(at(out, 1, 0)).toEqual([0, 0, 0, 255]);
    expect(logo.data[3]).toBe(255);
  });

  it.each([
    ["corners further apart than 24", picture(6, 6, WHITE, [[5, 5, 1, 1, [200, 200, 200, 255]]])],
    ["a see-through corner", picture(6, 6, WHITE, [[0, 5, 1, 1, [255, 255, 255, 200]]])],
  ])("keeps the ground of a picture with %s", (_, photo) => {
    expect(detectBackground(photo)).toBeNull();
    const out = processPixels(photo, { ...noPadding, trim: false });
    expect(out.data).toEqual(photo.data);
  });

  it("accepts corners that differ by up to 24", () => {
    expect(detectBackground(picture(6, 6, WHITE, [[5, 0, 1, 1, [242, 242, 242, 255]]]))).toEqual([255, 255, 255]);
  });

  it("leaves a picture with nothing drawn as it is when trimming", () => {
    const blank = picture(4, 3, [0, 0, 0, 0]);
    expect(processPixels(blank, { ...noPadding, removeBackground: false })).toMatchObject({ width: 4, height: 3 });
  });

  it("tints every pixel and keeps its alpha", () => {
    const logo = picture(4, 4, [0, 0, 0, 0], [[1, 1, 2, 2, [10, 20, 30, 120]]]);
    const out = processPixels(logo, { ...noPadding, tint: "#ECE8DF" });
    expect([out.width, out.height]).toEqual([2, 2]);
    expect(at(out, 1, 1)).toEqual([0xec, 0xe8, 0xdf, 120]);
  });

  it.each([
    [false, 116, 66],
    [true, 116, 116],
  ])("pads 100 x 50 by 0.08 (square %s) to %d x %d, centred", (square, width, height) => {
    const out = padImage(picture(100, 50, [9, 9, 9, 255]), 0.08, square);
    expect([out.width, out.height]).toEqual([width, height]);
    const top = Math.round((height - 50) / 2);
    expect(at(out, 7, top)[3]).toBe(0);
    expect(at(out, 8, top)).toEqual([9, 9, 9, 255]);
    expect(at(out, 8, top - 1)[3]).toBe(0);
    expect(at(out, 107, top + 49)).toEqual([9, 9, 9, 255]);
    expect(at(out, 108, top + 49)[3]).toBe(0);
  });
});

describe("paletteOfPixels", () => {
  const NAVY: Rgba = [20, 30, 90, 255];
  const ORANGE: Rgba = [240, 120, 20, 255];

  it("finds navy and orange on white", () => {
    const logo = picture(20, 20, WHITE, [
      [2, 2, 8, 8, NAVY],
      [11, 11, 6, 6, ORANGE],
    ]);
    expect(paletteOfPixels(logo)).toEqual(["#141e5a", "#f07814"]);
  });

  it.each([
    ["a grey logo", picture(10, 10, WHITE, [[2, 2, 5, 5, [90, 90, 100, 255]]])],
    ["a blank picture", picture(10, 10, WHITE)],
  ])("gives no colours for %s", (_, logo) => {
    expect(paletteOfPixels(logo)).toEqual([]);
  });

  it("skips a colour under 2 % of the ink and one within 64 of a kept colour", () => {
    // 100 navy pixels, 1 orange pixel (under 2 %), 20 pixels of a navy a little lighter.
    const logo = picture(30, 30, WHITE, [
      [0, 1, 10, 10, NAVY],
      [20, 20, 1, 1, ORANGE],
      [12, 1, 10, 2, [40, 60, 120, 255]],
    ]);
    expect(paletteOfPixels(logo)).toEqual(["#141e5a"]);
  });

  it("reads a see-through picture by its opaque pixels", () => {
    const logo = picture(10, 10, [0, 0, 0, 0], [
      [0, 0, 5, 5, [200, 30, 30, 255]],
      [5, 5, 5, 5, [30, 30, 200, 100]],
    ]);
    expect(paletteOfPixels(logo)).toEqual(["#c81e1e"]);
  });
});

describe("isSingleColourPixels", () => {
  const soft = (shade: number): Rgba => [shade, shade, 255, 255];

  it.each<[string, PixelImage, boolean]>([
    ["one blue with anti-aliased edges", picture(10, 10, WHITE, [[2, 2, 6, 6, [0, 0, 255, 255]], [1, 2, 1, 6, soft(80)], [8, 2, 1, 6, soft(60)]]), true],
    ["blue and red", picture(10, 10, WHITE, [[1, 1, 3, 3, [0, 0, 255, 255]], [5, 5, 3, 3, [255, 0, 0, 255]]]), false],
    ["nothing drawn", picture(10, 10, WHITE), false],
  ])("%s", (_, logo, single) => {
    expect(isSingleColourPixels(logo)).toBe(single);
  });

});
