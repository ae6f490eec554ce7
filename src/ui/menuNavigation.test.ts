import { describe, expect, it } from "vitest";
import { firstEnabled, placeFlyout, placeMenu, stepActive, type MenuEntryShape } from "./menuNavigation";

const act = (label: string, disabled = false): MenuEntryShape => ({ label, onSelect: () => {}, disabled });
const sep: MenuEntryShape = { type: "separator" };

describe("menu navigation", () => {
  it("steps over separators and disabled entries, wrapping around", () => {
    const entries = [act("a"), sep, act("b", true), act("c"), sep];
    const cases: [string, number, 1 | -1, number][] = [
      ["down skips a separator and a disabled entry", 0, 1, 3],
      ["down from the last enabled wraps to the first", 3, 1, 0],
      ["up from the first wraps to the last enabled", 0, -1, 3],
      ["up from none lands on the last enabled", -1, -1, 3],
    ];
    for (const [name, from, step, to] of cases) expect(stepActive(entries, from, step), name).toBe(to);
    expect(firstEnabled(entries)).toBe(0);
  });

  it("leaves a menu without enabled entries with none active", () => {
    const entries = [act("a", true), sep];
    expect(firstEnabled(entries)).toBe(-1);
    expect(stepActive(entries, -1, 1)).toBe(-1);
  });

  it("keeps the menu inside the window with an 8 px margin", () => {
    const cases: [string, [number, number, number, number, number, number], { left: number; top: number }][] = [
      ["fits where opened", [100, 100, 240, 200, 1000, 800], { left: 100, top: 100 }],
      ["moved left and up near the bottom-right corner", [950, 780, 240, 200, 1000, 800], { left: 752, top: 592 }],
      ["never past the left margin in a narrow window", [50, 10, 240, 100, 200, 800], { left: 8, top: 10 }],
    ];
    for (const [name, args, want] of cases) expect(placeMenu(...args), name).toEqual(want);
  });

  it("opens a flyout to the side with room and keeps it inside vertically", () => {
    expect(placeFlyout({ top: 100, right: 300 }, 172, 200, 1000, 800)).toEqual({ top: -4, side: "right" });
    expect(placeFlyout({ top: 700, right: 900 }, 172, 200, 1000, 800)).toEqual({ top: -112, side: "left" });
  });
});
