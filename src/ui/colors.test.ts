import { describe, expect, it } from "vitest";
import { cellColor, contrast, TINTS, tintStyle } from "./colors";

describe("cellColor", () => {
  it.each([
    [{ color: "0a84ff" }, "#0a84ff"],
    [{ color: "#ABC" }, "#ABC"],
    [{ color: "12345678" }, "#12345678"],
    [{ name: "abc" }, "#34c759"],
    [{ color: "red", name: "abc" }, "#34c759"],
    [{ color: "#12", name: "abc" }, "#34c759"],
    // name wins over type and id; an empty name falls through to the next
    [{ name: "", type: "abc", id: "zzz" }, "#34c759"],
    [{ id: "abc" }, "#34c759"],
  ])("%o answers %s", (cell, colour) => {
    expect(cellColor(cell)).toBe(colour);
  });

  it("hashes by 32-bit wrap-around and spreads names over the palette", () => {
    // A long name overflows 2^32 many times; the answer must still be a palette entry.
    expect(TINTS).toContain(cellColor({ name: "x".repeat(500) }));
    expect(new Set(["a", "b", "c", "d", "e", "f", "g", "h", "i"].map((name) => cellColor({ name }))).size).toBe(9);
    // the code of the first UTF-16 unit of each code point counts once per code point
    expect(cellColor({ name: "😀" })).toBe(TINTS[0xd83d % 9]);
  });
});

describe("tintStyle", () => {
  it.each([
    ["#ffd60a", "#9a8206", "#ffd60a"],
    ["#000000", "#000000", "#636363"],
    ["#5e5ce6", "#5e5ce6", "#5e5ce6"],
    ["FFD60A", "#9a8206", "#ffd60a"],
    ["#80ffd60a", "#9a8206", "#ffd60a"],
  ])("%s gives %s on light and %s on dark", (tint, light, dark) => {
    expect(tintStyle(tint)).toEqual({ "--scene-tint-light": light, "--scene-tint-dark": dark });
  });

  it("reads three digits doubled one by one", () => {
    expect(tintStyle("#fd0")).toEqual(tintStyle("#ffdd00"));
  });

  it.each([[null], [undefined], [""], ["red"], ["#12345"], ["#1234567"]])("%s gives no variables", (tint) => {
    expect(tintStyle(tint)).toEqual({});
  });

  it("always reaches a contrast of 3 on both grounds", () => {
    const grounds = { light: [0xea, 0xe5, 0xda], dark: [0x17, 0x15, 0x0f] };
    const rgb = (text: string) => [1, 3, 5].map((at) => parseInt(text.slice(at, at + 2), 16) / 255) as [number, number, number];
    for (const tint of ["#ffffff", "#eae5da", "#17150f", "#ff0000", "#00ff00", "#0000ff", "#777777", ...TINTS]) {
      const style = tintStyle(tint);
      const onLight = contrast(rgb(style["--scene-tint-light"]!), grounds.light.map((v) => v / 255) as [number, number, number]);
      const onDark = contrast(rgb(style["--scene-tint-dark"]!), grounds.dark.map((v) => v / 255) as [number, number, number]);
      expect(onLight, tint).toBeGreaterThanOrEqual(3);
      expect(onDark, tint).toBeGreaterThanOrEqual(3);
    }
  });
});
