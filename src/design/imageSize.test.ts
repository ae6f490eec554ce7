import { describe, expect, it } from "vitest";
import { headerSize, logoType } from "./imageSize";

function png(width: number, height: number): Uint8Array {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(b.buffer).setUint32(16, width);
  new DataView(b.buffer).setUint32(20, height);
  return b;
}

// A JPEG with an APP0 segment before its frame header, as cameras write them.
function jpeg(width: number, height: number): Uint8Array {
  return new Uint8Array([
    0xff, 0xd8, 0xff, 0xe0, 0, 6, 1, 2, 3, 4, 0xff, 0xc4, 0, 4, 0, 0, 0xff, 0xc2, 0, 11, 8,
    height >> 8, height & 255, width >> 8, width & 255, 3, 0, 0, 0, 0, 0, 0,
  ]);
}

function webp(chunk: string, body: number[]): Uint8Array {
  const b = new Uint8Array(40);
  b.set([..."RIFF"].map((c) => c.charCodeAt(0)), 0);
  b.set([..."WEBP"].map((c) => c.charCodeAt(0)), 8);
  b.set([...chunk].map((c) => c.charCodeAt(0)), 12);
  b.set(body, 20);
  return b;
}

describe("headerSize", () => {
  it.each([
    ["PNG", png(20000, 20000), "image/png", { width: 20000, height: 20000 }],
    ["PNG past 2^31", png(0x90000000, 1), "image/png", { width: 0x90000000, height: 1 }],
    ["progressive JPEG", jpeg(6000, 4000), "image/jpeg", { width: 6000, height: 4000 }],
    ["extended WebP", webp("VP8X", [0, 0, 0, 0, 0x6f, 0x17, 0, 0x9f, 0x0f, 0]), "image/webp", { width: 6000, height: 4000 }],
    ["lossless WebP", webp("VP8L", [0x2f, 0x63, 0xc0, 0x18, 0]), "image/webp", { width: 100, height: 100 }],
    ["text claiming to be a PNG", new TextEncoder().encode("<svg xmlns='http://www.w3.org/2000/svg'/>"), "image/png", null],
    ["SVG", new TextEncoder().encode("<svg/>"), "image/svg+xml", null],
  ])("reads %s", (_, bytes, type, size) => {
    expect(headerSize(bytes, type)).toEqual(size);
  });
});

describe("logoType", () => {
  it.each([
    ["logo.png", "image/png", "image/png"],
    ["logo.SVG", "", "image/svg+xml"],
    ["logo.gif", "image/gif", null],
    ["logo.png", "text/html", null],
    ["logo.html", "", null],
  ])("takes %s (%s) as %s", (name, type, expected) => {
    expect(logoType({ name, type })).toBe(expected);
  });
});
