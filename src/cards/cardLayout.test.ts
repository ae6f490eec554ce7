import { describe, expect, it } from "vitest";
import { avatarColor, cardSize, carriedOrder, fannedLayout, initialsOf, pileLayout, pluralNoun, rowLayout, workingFirst } from "./cardLayout";

const ids = (count: number) => Array.from({ length: count }, (_, i) => `c${i + 1}`);

describe("cardSize", () => {
  it.each([
    [358, { fits: 3, w: 112, h: 128, gap: 11 }],
    [600, { fits: 5, w: 112, h: 128, gap: 10 }],
    [300, { fits: 3, w: 96, h: 110, gap: 6 }],
    [0, { fits: 3, w: 112, h: 128, gap: 11 }],
    [2000, { fits: 5, w: 112, h: 128, gap: 12 }],
  ])("a stack %i px wide", (width, size) => {
    expect(cardSize(width)).toEqual(size);
  });
});

describe("layouts", () => {
  const size = cardSize(358);
  it("a row of 7 tucks cards 4 and 5 under the third slot and hides 6 and 7", () => {
    const layout = rowLayout(ids(7), size);
    const pick = (id: string) => {
      const { x, y, z, scale, shade, under, hidden } = layout.spots.get(id)!;
      return { x, y, z, scale, shade, under, hidden };
    };
    expect(pick("c1")).toEqual({ x: 0, y: 8, z: 13, scale: 1, shade: undefined, under: false, hidden: false });
    expect(pick("c3")).toEqual({ x: 246, y: 8, z: 11, scale: 1, shade: undefined, under: false, hidden: false });
    expect(pick("c4")).toEqual({ x: 246, y: 4, z: 8, scale: 0.94, shade: 0.62, under: true, hidden: false });
    expect(pick("c5")).toMatchObject({ x: 246, y: 0, z: 7, shade: 0.45, under: true, hidden: false });
    expect(pick("c5").scale).toBeCloseTo(0.88);
    expect([pick("c6").hidden, pick("c7").hidden]).toEqual([true, true]);
    expect(layout.height).toBe(8 + 128 + 19);
  });

  it("a pile of 8 shows the last 5, 10 px apart, tilted by the list from index 3", () => {
    const layout = pileLayout(ids(8));
    const shown = ids(8).filter((id) => !layout.spots.get(id)!.hidden);
    expect(shown).toEqual(["c4", "c5", "c6", "c7", "c8"]);
    expect(shown.map((id) => layout.spots.get(id)!.tilt)).toEqual([2.5, -1.5, 1, -2.5, 1.5]);
    expect(shown.map((id) => layout.spots.get(id)!.x)).toEqual([0, 10, 20, 30, 40]);
    expect(layout.spots.get("c1")).toMatchObject({ x: 0, y: 6, z: 0, hidden: true });
    expect(layout.spots.get("c8")).toMatchObject({ z: 17, origin: "0 0", scale: 64 / 112 });
    expect([layout.width, layout.height]).toEqual([110, 84]);
    expect(pileLayout([]).width).toBe(0);
  });

  it("a fanned stack of 15 places 12 in a grid and hides the rest", () => {
    const layout = fannedLayout(ids(15), size);
    expect(layout.spots.get("c5")).toMatchObject({ x: 123, y: 155, z: 10, hidden: false });
    expect(layout.spots.get("c12")).toMatchObject({ x: 246, y: 465, hidden: false });
    expect(layout.spots.get("c13")).toMatchObject({ x: 0, y: 0, hidden: true });
    expect(layout.height).toBe(4 * 155);
  });
});

describe("ordering", () => {
  it("keeps the previous order, drops leavers, appends newcomers, and brings working cards forward stably", () => {
    expect(carriedOrder(["b", "a", "c"], ["a", "c", "d"])).toEqual(["a", "c", "d"]);
    expect(workingFirst(["a", "b", "c", "d"], new Set(["c", "b"]))).toEqual(["b", "c", "a", "d"]);
  });
});

describe("words and colours", () => {
  it.each([
    ["row", 2, "rows"],
    ["entry", 3, "entries"],
    ["match", 2, "matches"],
    ["class", 2, "classes"],
    ["item", 1, "item"],
  ])("%s × %i", (noun, count, plural) => expect(pluralNoun(noun, count)).toBe(plural));

  it("initials take the first and last words' letters, ignoring marks", () => {
    expect(initialsOf("ana maria-ruiz")).toBe("AR");
    expect(initialsOf("  (bob) ")).toBe("B");
    expect(initialsOf("—")).toBe("");
  });

  it("a colour is stable for a text and differs between texts", () => {
    expect(avatarColor("a")).toBe("hsl(97 38% 42%)");
    expect(avatarColor("ab")).toBe(`hsl(${(97 * 31 + 98) % 360} 38% 42%)`);
  });
});
