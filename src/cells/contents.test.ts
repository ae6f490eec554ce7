import { afterEach, describe, expect, it, vi } from "vitest";
import { forgetContents, levelCount, loadLevel, loadShape, pathCrumbs, pathLabel, relativeAge, rowLabel } from "./contents";

describe("pathCrumbs", () => {
  it.each([
    ["rows[3]/name", [["rows", "rows"], ["3", "rows[3]"], ["name", "rows[3]/name"]]],
    ["a/b", [["a", "a"], ["b", "a/b"]]],
    ["[0][1]", [["0", "[0]"], ["1", "[0][1]"]]],
    ["rows[3", [["rows", "rows"], ["3", "rows[3"]]],
    ["", []],
    ["//", []],
  ])("%s", (path, crumbs) => {
    expect(pathCrumbs(path).map((c) => [c.label, c.path])).toEqual(crumbs);
  });
});

describe("pathLabel and rowLabel", () => {
  it.each([
    ["rows[3]/name", "3 name"],
    ["rows[3]", "3"],
    ["sheet/tab", "tab"],
    ["items[2", "2"],
    ["", ""],
  ])("pathLabel %s", (path, label) => {
    expect(pathLabel(path)).toBe(label);
  });

  it.each([
    ["name first", { name: { value: "Ada" }, title: { value: "T" } }, "Ada"],
    ["empty name falls to title", { name: { value: "" }, title: { value: "T" } }, "T"],
    ["a number is no label", { subject: { value: 4 }, label: { value: "L" } }, "L"],
    ["nested is no label", { name: { nested: { step: "x", label: "list · 3" } } }, "5"],
    ["nothing", {}, "5"],
  ])("rowLabel: %s", (_name, cells, label) => {
    expect(rowLabel({ step: "rows[5]", cells })).toBe(label);
  });
});

describe("relativeAge", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  const ago = (seconds: number) => new Date(now - seconds * 1000).toISOString();
  it.each([
    ["10 s", ago(10), "just now"],
    ["in the future", ago(-300), "just now"],
    ["90 s", ago(90), "2 min ago"],
    ["47 h", ago(47 * 3600), "47 h ago"],
    ["48 h", ago(48 * 3600), "2 days ago"],
    ["unreadable", "soon-ish", ""],
    ["missing", null, ""],
  ])("%s", (_name, at, text) => {
    expect(relativeAge(at, now)).toBe(text);
  });
});

describe("loading", () => {
  const ctx = { serverBaseUrl: "http://svc", authToken: "tok" };
  afterEach(() => {
    forgetContents();
    vi.unstubAllGlobals();
  });

  function stubFetch(status = 200) {
    const fetchMock = vi.fn((url: string, _init?: RequestInit) => Promise.resolve(new Response(JSON.stringify({ kind: "list", url }), { status })));
    vi.stubGlobal("fetch", fetchMock);
    return fetchMock;
  }

  it("asks once per version of a cell and sends the bearer", async () => {
    const fetchMock = stubFetch();
    await Promise.all([loadShape(ctx, "ast 1", "scn_a", "t1"), loadShape(ctx, "ast 1", "scn_a", "t1")]);
    await loadShape(ctx, "ast 1", "scn_a", "t2");
    expect(fetchMock.mock.calls.map((call) => call[0])).toEqual(["http://svc/api/assets/ast%201/shape?scene=scn_a", "http://svc/api/assets/ast%201/shape?scene=scn_a"]);
    expect(fetchMock.mock.calls[0][1]).toEqual({ headers: { Authorization: "Bearer tok" } });
  });

  it("fails without a token and forgets a failed answer", async () => {
    const fetchMock = stubFetch(500);
    await expect(loadShape({ serverBaseUrl: "http://svc" }, "a", null, null)).rejects.toThrow("not signed in");
    await expect(loadShape(ctx, "a", null, null)).rejects.toThrow("shape 500");
    await expect(loadShape(ctx, "a", null, null)).rejects.toThrow("shape 500");
    expect(fetchMock).toHaveBeenCalledTimes(2);
  });

  it("builds the level query and keeps at most 300 levels", async () => {
    const fetchMock = stubFetch();
    await loadLevel(ctx, "a", "scn_a", "t", "rows[3]/name", 0);
    await loadLevel(ctx, "a", null, "t", "rows", 50);
    expect(fetchMock.mock.calls.map((call) => call[0])).toEqual([
      "http://svc/api/assets/a/tree?path=rows%5B3%5D%2Fname&scene=scn_a",
      "http://svc/api/assets/a/tree?path=rows&offset=50",
    ]);
    for (let i = 0; i < 310; i++) void loadLevel(ctx, "a", null, "t", `p${i}`, 0);
    expect(levelCount()).toBe(300);
    await loadLevel(ctx, "a", null, "t", "p309", 0);
    const before = fetchMock.mock.calls.length;
    await loadLevel(ctx, "a", null, "t", "p0", 0);
    expect(fetchMock.mock.calls.length).toBe(before + 1);
  });
});
