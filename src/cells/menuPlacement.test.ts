import { describe, expect, it } from "vitest";
import { placePopup, placeSubmenu } from "./menuPlacement";

const view = { width: 1000, height: 800 };
const box = (left: number, top: number, width: number, height: number) => ({ left, top, right: left + width, bottom: top + height });

describe("placePopup", () => {
  it.each([
    ["below, right edges lined up", box(500, 100, 30, 30), 200, 300, { left: 330, top: 138, origin: "top right" }],
    ["kept inside the window's left margin", box(10, 100, 30, 30), 200, 300, { left: 8, top: 138, origin: "top right" }],
    ["kept inside the right margin", box(980, 100, 30, 30), 200, 300, { left: 792, top: 138, origin: "top right" }],
    ["above when it does not fit below", box(500, 700, 30, 30), 200, 300, { left: 330, top: 392, origin: "bottom right" }],
    ["below with a maximum when neither fits and below is roomier", box(500, 300, 30, 30), 200, 700, { left: 330, top: 338, maxHeight: 454, origin: "top right" }],
    ["at the top with a maximum when above is roomier", box(500, 500, 30, 30), 200, 700, { left: 330, top: 8, maxHeight: 484, origin: "bottom right" }],
  ])("%s", (_label, anchor, w, h, expected) => {
    expect(placePopup(anchor, w, h, view)).toEqual(expected);
  });
});

describe("placeSubmenu", () => {
  it.each([
    ["left whenever it fits there", box(400, 200, 200, 30), 180, 100, { left: 216, top: 196 }],
    ["right when the left lacks room", box(100, 200, 200, 30), 180, 100, { left: 304, top: 196 }],
    ["the roomier left side, narrowed", box(450, 200, 100, 30), 500, 100, { left: 12, top: 196, maxWidth: 434 }],
    ["the roomier right side, narrowed", box(300, 200, 200, 30), 700, 100, { left: 504, top: 196, maxWidth: 484 }],
    ["raised to stay above the bottom margin", box(400, 750, 200, 30), 180, 100, { left: 216, top: 688 }],
  ])("%s", (_label, row, w, h, expected) => {
    expect(placeSubmenu(row, w, h, view)).toEqual(expected);
  });
});
