import { describe, expect, it } from "vitest";
import type { Cell } from "../lib/types";
import { cellFrameUrl, frameVersion, isFramedCell, readToolbarItems, webViewSpec, withQueryParam } from "./cellFrame";

const cell = (extra: Partial<Cell>): Cell => ({ id: "ast_1", type: "tovrel/table", name: "T", ...extra });
const base = "https://svc.test";

describe("cellFrameUrl", () => {
  const cases: [string, Cell, { authToken?: string | null; theme?: string }, string][] = [
    ["a table without a token or other addresses: the render address without token", cell({}), {}, `${base}/api/widgets/ast_1/render`],
    ["with a token, theme and version", cell({ fields: { html_updated_at: "2026-01-02T00:00:00Z" } }), { authToken: "T", theme: "dark" },
      `${base}/api/widgets/ast_1/render?token=T&theme=dark&v=${Date.parse("2026-01-02T00:00:00Z").toString(36)}`],
    ["a web view spec without a token opens its own address", cell({ type: "x/y", widget_data: { type: "web", url: "https://site.test/a" } }), {}, "https://site.test/a"],
    ["a web view spec with a token goes through the render page", cell({ type: "x/y", widget_data: { view: { web: { type: "web", url: "https://s" } } } }), { authToken: "T" },
      `${base}/api/widgets/ast_1/render?token=T`],
    ["a canvas share address without a token", cell({ widget_data: { share_url: "https://svc.test/share/canvas/a/b?x=1", url: "https://svc.test/p?v=9" } }), {},
      "https://svc.test/share/canvas/a/b?x=1&raw=1&v=9"],
    ["a stored render address without a token stays as it is", cell({ widget_data: { url: "https://other.test/api/widgets/ast_1/render#f" } }), {},
      "https://other.test/api/widgets/ast_1/render#f"],
    ["an id is encoded into the path", cell({ id: "ast_a/b?c" }), {}, `${base}/api/widgets/ast_a%2Fb%3Fc/render`],
    ["a version that is no time is used as written", cell({ fields: JSON.stringify({ html_updated_at: "r7" }) }), {}, `${base}/api/widgets/ast_1/render?v=r7`],
  ];
  it.each(cases)("%s", (_name, c, settings, url) => {
    expect(cellFrameUrl(c, { serverBaseUrl: base, ...settings })).toBe(url);
  });

  it("tells framed cells", () => {
    expect(isFramedCell(cell({ type: "webview" }))).toBe(true);
    expect(isFramedCell(cell({ type: "tovrel/note", widget_data: { view: { type: "web" } } }))).toBe(true);
    expect(isFramedCell(cell({ type: "tovrel/note", widget_data: { type: "web" } }))).toBe(false);
    expect(webViewSpec(cell({ widget_data: { type: "web", url: "" } }))).toBeNull();
    expect(frameVersion(cell({ fields: "{bad" }))).toBeNull();
  });
});

describe("withQueryParam", () => {
  it.each([
    ["https://a/p", "https://a/p?cell=tile"],
    ["https://a/p?x=1", "https://a/p?x=1&cell=tile"],
    ["https://a/p?x=1#frag?y", "https://a/p?x=1&cell=tile#frag?y"],
    ["https://a/p#f", "https://a/p?cell=tile#f"],
    ["https://a/p?", "https://a/p?cell=tile"],
    ["", ""],
  ])("%j", (address, result) => {
    expect(withQueryParam(address, "cell", "tile")).toBe(result);
  });
});

describe("readToolbarItems", () => {
  it("keeps the valid entries among the first 8 and reads each field strictly", () => {
    const entries = [
      "not an object",
      { id: "x".repeat(61) },
      { id: "a", title: "   ", icon: "plus", disabled: "yes", wants: "clipboardText", confirm: "Sure?", destructive: true },
      { id: "b", title: ` ${"t".repeat(90)} `, icon: "i".repeat(41), disabled: true, wants: "other" },
      { id: "" },
      { id: "c" },
      { id: "d" },
      { id: "e" },
      { id: "ninth" },
    ];
    expect(readToolbarItems(entries)).toEqual([
      { id: "a", title: "a", icon: "plus", wants: "clipboardText" },
      { id: "b", title: "t".repeat(80), disabled: true },
      { id: "c", title: "c" },
      { id: "d", title: "d" },
      { id: "e", title: "e" },
    ]);
    expect(readToolbarItems([{ id: "a", confirm: "c".repeat(250), destructive: true }], true)).toEqual([
      { id: "a", title: "a", confirm: "c".repeat(200), destructive: true },
    ]);
    expect(readToolbarItems({ id: "a" })).toEqual([]);
  });
});
