import { describe, expect, it } from "vitest";
import { dragSize, keySize, readSidebarSize } from "./sidebarSize";

const storage = (values: Record<string, string>) => ({ getItem: (key: string) => values[key] ?? null });

describe("sidebar size", () => {
  it.each([
    [{}, { width: 264, collapsed: false }],
    [{ "tovrel.sidebarWidth": "500" }, { width: 264, collapsed: false }],
    [{ "tovrel.sidebarWidth": "200" }, { width: 200, collapsed: false }],
    [{ "tovrel.sidebarWidth": "abc", "tovrel.sidebarCollapsed": "1" }, { width: 264, collapsed: true }],
    [{ "tovrel.sidebarWidth": "", "tovrel.sidebarCollapsed": "true" }, { width: 264, collapsed: false }],
  ])("stored %o reads as %o", (values, size) => {
    expect(readSidebarSize(storage(values))).toEqual(size);
  });

  it.each([
    ["to 119 px collapses, keeping the width from before", 264, 300, -145, { width: 300, collapsed: true }],
    ["to 120 px stays open at the minimum", 264, 264, -144, { width: 180, collapsed: false }],
    ["past the maximum stops there", 264, 264, 400, { width: 420, collapsed: false }],
    ["from the rail outwards opens", 60, 250, 150, { width: 210, collapsed: false }],
  ])("dragging %s", (_name, start, before, delta, size) => {
    expect(dragSize(start, before, delta)).toEqual(size);
  });

  it.each([
    ["ArrowLeft at 180 collapses", { width: 180, collapsed: false }, "ArrowLeft", false, { width: 180, collapsed: true }],
    ["ArrowLeft while collapsed does nothing", { width: 300, collapsed: true }, "ArrowLeft", false, { width: 300, collapsed: true }],
    ["Shift+ArrowRight at 400 gives 420", { width: 400, collapsed: false }, "ArrowRight", true, { width: 420, collapsed: false }],
    ["ArrowRight opens a rail at its width", { width: 300, collapsed: true }, "ArrowRight", false, { width: 300, collapsed: false }],
    ["ArrowLeft narrows by 16", { width: 300, collapsed: false }, "ArrowLeft", false, { width: 284, collapsed: false }],
    ["Enter toggles and keeps the width", { width: 300, collapsed: false }, "Enter", false, { width: 300, collapsed: true }],
    ["Home opens at 180", { width: 300, collapsed: true }, "Home", false, { width: 180, collapsed: false }],
    ["End opens at 420", { width: 300, collapsed: true }, "End", false, { width: 420, collapsed: false }],
    ["other keys are not taken", { width: 300, collapsed: false }, "a", false, null],
  ])("%s", (_name, size, key, shift, next) => {
    expect(keySize(size, key, shift)).toEqual(next);
  });
});
