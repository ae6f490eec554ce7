import { describe, expect, it } from "vitest";
import type { Cell } from "../lib/types";
import { cellOutsideUrl, inLayer, isTitleHidden, shortRelativeTime, withShareUrl } from "./cellFacts";

const NOW = Date.parse("2026-06-15T12:00:00Z");
const ago = (seconds: number) => new Date(NOW - seconds * 1000).toISOString();

describe("shortRelativeTime", () => {
  it.each([
    ["", undefined],
    [ago(30), "now"],
    [ago(-600), "now"],
    [ago(59 * 60), "59m"],
    [ago(5 * 3600), "5h"],
    [ago(6 * 86400), "6d"],
    [ago(20 * 86400), "2w"],
    ["Waiting for the venue to confirm", "Waiting for the venue to confirm"],
    ["Room 12", "Room 12"],
    ["30", "30"],
  ])("%j reads %j", (value, expected) => {
    expect(shortRelativeTime(value, NOW)).toBe(expected);
  });

  it("gives an older time as a short date, also a written day from long ago", () => {
    expect(shortRelativeTime(ago(40 * 86400), NOW)).toMatch(/May/);
    expect(shortRelativeTime("2001-02-03", NOW)).toMatch(/Feb/);
  });
});

describe("cellOutsideUrl", () => {
  const cell = (over: Partial<Cell>): Cell => ({ id: "ast_1", type: "tovrel/webview", name: "W", ...over });
  it.each([
    [{ widget_data: { html_url: "https://h.test", url: "https://u.test" }, external_url: "https://x.test" }, "https://h.test"],
    [{ external_url: "https://x.test", widget_data: { url: "https://u.test" } }, "https://x.test"],
    [{ external_id_url: "https://id.test" }, "https://id.test"],
    [{ widget_data: { share_url: "https://s.test", url: "https://u.test" } }, "https://s.test"],
    [{ widget_data: { url: "https://u.test/page" } }, "https://u.test/page"],
    [{ widget_data: { url: "https://app.test/view/abc?x=1" } }, undefined],
    [{ widget_data: { url: "https://app.test/api/views/ast_1/render" } }, undefined],
    [{ widget_data: { url: "https://app.test/api/widgets/ast_1/render?t=1" } }, undefined],
    [{ widget_data: { url: 5 } }, undefined],
  ])("%j", (over, expected) => {
    expect(cellOutsideUrl(cell(over))).toBe(expected);
  });
});

describe("inLayer", () => {
  const cell = (over: Partial<Cell>): Cell => ({ id: "a", type: "t", name: "n", ...over });
  it.each([
    [{ layer_value: null, layer_slug: "team" }, null, true],
    [{ layer_value: null, layer_slug: "team" }, "team", false],
    [{ layer_value: "team" }, "team", true],
    [{}, null, true],
    [{ layer_slug: "private" }, null, true],
    [{ layer_slug: "private-u1" }, "mine", true],
    [{ layer_slug: "private-u1" }, null, false],
    [{ layer_slug: "team" }, "team", true],
    [{ layer_slug: "team" }, "mine", false],
  ])("%j in %j: %s", (over, value, expected) => {
    expect(inLayer(cell(over), value)).toBe(expected);
  });
});

describe("titles and share addresses", () => {
  it("hides the title by the cell's own choice first, then by a self-titled view", () => {
    const base: Cell = { id: "a", type: "t", name: "n", widget_data: { self_titled: true } };
    expect(isTitleHidden(base)).toBe(true);
    expect(isTitleHidden({ ...base, view_config: { hide_title: false } })).toBe(false);
    expect(isTitleHidden({ ...base, widget_data: {} })).toBe(false);
  });

  it("records, replaces or removes the share address and leaves other data alone", () => {
    const data = { type: "web", share_url: "https://old" };
    expect(withShareUrl(data, undefined)).toBe(data);
    expect(withShareUrl(data, "https://new")).toEqual({ type: "web", share_url: "https://new" });
    expect(withShareUrl(data, "")).toEqual({ type: "web" });
    expect(withShareUrl(data, null)).toEqual({ type: "web" });
    expect(withShareUrl(null, "https://new")).toBeNull();
  });
});
