import { describe, expect, it } from "vitest";
import { asHexColour, hexToHsv, hsvToHex } from "./colour";

describe("hsv and hex", () => {
  it.each([
    ["#ff0000", 0, 1, 1],
    ["#00ff00", 120, 1, 1],
    ["#0000ff", 240, 1, 1],
    ["#ff00ff", 300, 1, 1],
    ["#ffffff", 0, 0, 1],
    ["#000000", 0, 0, 0],
    ["#808080", 0, 0, 128 / 255],
  ])("%s is hue %d, saturation %d, value %d", (hex, hue, saturation, value) => {
    const hsv = hexToHsv(hex)!;
    expect(hsv.hue).toBeCloseTo(hue);
    expect(hsv.saturation).toBeCloseTo(saturation);
    expect(hsv.value).toBeCloseTo(value);
    expect(hsvToHex(hsv)).toBe(hex);
  });

  it("round-trips colours whose hue wraps below zero", () => {
    for (const hex of ["#315fc5", "#a84638", "#8e3b6b", "#12345f", "#ff0001"]) {
      const hsv = hexToHsv(hex)!;
      expect(hsv.hue).toBeGreaterThanOrEqual(0);
      expect(hsv.hue).toBeLessThan(360);
      expect(hsvToHex(hsv)).toBe(hex);
    }
  });

  it("takes six hex digits in any case and nothing else", () => {
    expect(hexToHsv("#12345")).toBeNull();
    expect(hexToHsv("123456")).toBeNull();
    expect(hsvToHex(hexToHsv(" #ABCDEF ")!)).toBe("#abcdef");
  });

  it.each([
    ["#ABCDEF", "#abcdef"],
    ["#abc", null],
    ["url(https://x/y)", null],
    ["red", null],
    [12, null],
    ["#123456; background: url(x)", null],
  ])("accepts %s as %s", (value, expected) => {
    expect(asHexColour(value)).toBe(expected);
  });
});
