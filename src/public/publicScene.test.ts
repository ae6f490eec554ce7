import { describe, expect, it } from "vitest";
import { assetCount, boardCells, liveToken, publicMode, readPublicScene, sharePathOf, toPublicCells, type PublicAsset } from "./publicScene";

const asset = (id: string, extra: Partial<PublicAsset> = {}): PublicAsset => ({ id, type: "tovrel/note", name: id, ...extra });
const order = (sort_order?: number) => ({ viewConfig: sort_order === undefined ? null : { sort_order } });

describe("toPublicCells", () => {
  it("leaves out the machinery and sorts by saved order, cells without one last in their own order", () => {
    const cells = toPublicCells([
      asset("runner", { type: "tovrel/runner" }),
      asset("two", order(2)),
      asset("none-a", order()),
      asset("schedule", { type: "tovrel/schedule", ...order(0) }),
      asset("one", order(1)),
      asset("none-b", order()),
    ]);
    expect(cells.map((c) => c.id)).toEqual(["one", "two", "none-a", "none-b"]);
  });

  it("maps the camel-case keys to a cell", () => {
    const [cell] = toPublicCells([asset("a", { description: "d", externalUrl: "https://x.test", viewConfig: { widget_size: 2 }, widgetData: { type: "metric" } })]);
    expect(cell).toEqual({ id: "a", type: "tovrel/note", name: "a", description: "d", external_url: "https://x.test", view_config: { widget_size: 2 }, widget_data: { type: "metric" } });
  });
});

describe("readPublicScene", () => {
  it("keeps what is well formed and drops the rest without failing", () => {
    const scene = readPublicScene({
      id: "scn_1",
      name: { html: "<img onerror=x>" },
      tint: "url(javascript:x)",
      live: "yes",
      assets: [
        { id: "a", type: "tovrel/webview", name: "Site", externalUrl: "javascript:alert(1)", viewConfig: "big" },
        { id: "b", type: "tovrel/note", externalUrl: "https://ok.test/page" },
        { id: 7, type: "tovrel/note" },
        "junk",
      ],
    });
    expect(scene).toMatchObject({ id: "scn_1", name: "", live: false, tint: undefined });
    expect(scene?.assets).toEqual([
      { id: "a", type: "tovrel/webview", name: "Site", description: null, externalUrl: null, viewConfig: null, widgetData: null },
      { id: "b", type: "tovrel/note", name: "", description: null, externalUrl: "https://ok.test/page", viewConfig: null, widgetData: null },
    ]);
    expect(readPublicScene({ id: "x" })).toBeNull();
    expect(readPublicScene("scene")).toBeNull();
  });
});

describe("modes and counts", () => {
  it.each([
    ["board", false, "board"],
    ["board", true, "board"],
    ["1", false, "card"],
    [null, true, "card"],
    [null, false, "page"],
    ["2", false, "page"],
  ] as const)("preview=%s with data preview %s is the %s", (param, preview, mode) => {
    expect(publicMode(param, { preview })).toBe(mode);
  });

  it("the board shows the first three cells that are not icons, at 4 × 4", () => {
    const icon = { viewConfig: { widget_size: 1, widget_rows: 1 } };
    const wide = { viewConfig: { widget_size: 4, widget_rows: 2 } };
    const cells = toPublicCells([asset("i1", icon), asset("a", wide), asset("i2", icon), asset("b", { viewConfig: { widget_size: 2, widget_rows: 2 } }), asset("c", wide)]);
    const board = boardCells(cells);
    expect(board.map((c) => c.id)).toEqual(["a", "b", "c"]);
    expect(board.every((c) => c.view_config?.widget_size === 4 && c.view_config.widget_rows === 4)).toBe(true);
    expect(boardCells(toPublicCells([asset("i1", icon), asset("a", wide)])).map((c) => c.id)).toEqual(["a", "i1"]);
  });

  it.each([
    [1, "1 asset"],
    [5, "5 assets"],
    [0, "0 assets"],
  ])("%i reads %s", (n, label) => expect(assetCount(n)).toBe(label));
});

describe("share paths", () => {
  it.each([
    ["/share/scene/scn_1/tok_abc", { sceneId: "scn_1", token: "tok_abc" }],
    ["/share/scene/scn%201/t%2Fk/", { sceneId: "scn 1", token: "t/k" }],
    ["/share/scene/scn_1/%E0%A4%A", null],
    ["/share/scene/scn_1", null],
    ["/acme/launch-plan", null],
    ["/share/scene/scn_1/tok/extra", null],
  ])("%s", (path, expected) => expect(sharePathOf(path)).toEqual(expected));

  it("the live token is the last segment", () => {
    expect(liveToken("/share/scene/scn_1/tok%2B1/")).toBe("tok+1");
    expect(liveToken("/")).toBeNull();
    expect(liveToken("/share/%E0%A4%A")).toBeNull();
  });
});
