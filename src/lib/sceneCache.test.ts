import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { listCachedSceneIds, readCachedScene, safeSetItem, writeCachedScene } from "./sceneCache";
import { LimitedStorage } from "./testSupport";

describe("scene cache", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the 12 most recently written scenes", () => {
    for (let i = 1; i <= 13; i++) writeCachedScene(`s${i}`, { n: i }, 1_000);
    expect(listCachedSceneIds()).toEqual(["s13", "s12", "s11", "s10", "s9", "s8", "s7", "s6", "s5", "s4", "s3", "s2"]);
    expect(localStorage.getItem("tovrel.scene.s1")).toBeNull();
    writeCachedScene("s5", { n: 55 }, 2_000);
    expect(listCachedSceneIds()[0]).toBe("s5");
    expect(listCachedSceneIds()).toHaveLength(12);
  });

  const DAY_MS = 24 * 60 * 60 * 1000;
  it.each([
    ["exactly 24 h old", JSON.stringify({ v: 2, savedAt: 0, payload: { a: 1 } }), DAY_MS, { a: 1 }],
    ["24 h and 1 ms old", JSON.stringify({ v: 2, savedAt: 0, payload: { a: 1 } }), DAY_MS + 1, null],
    ["another version", JSON.stringify({ v: 1, savedAt: 0, payload: { a: 1 } }), 0, null],
    ["no time", JSON.stringify({ v: 2, payload: { a: 1 } }), 0, null],
    ["no payload", JSON.stringify({ v: 2, savedAt: 0 }), 0, null],
    ["not JSON", "{", 0, null],
    ["JSON null", "null", 0, null],
  ])("reads an entry that is %s", (_name, stored, now, expected) => {
    localStorage.setItem("tovrel.scene.x", stored);
    expect(readCachedScene("x", now)).toEqual(expected);
  });

  it("reads an unreadable recency list as empty", () => {
    localStorage.setItem("tovrel.scene.lru", "{oops");
    expect(listCachedSceneIds()).toEqual([]);
    localStorage.setItem("tovrel.scene.lru", '{"a":1}');
    expect(listCachedSceneIds()).toEqual([]);
  });
});

describe("a full store", () => {
  let store: LimitedStorage;
  beforeEach(() => {
    store = new LimitedStorage(1_000);
    vi.stubGlobal("localStorage", store);
  });
  afterEach(() => vi.unstubAllGlobals());

  const big = (size: number) => ({ text: "x".repeat(size) });

  it("evicts the oldest scene once to fit a new one, and gives up quietly after that", () => {
    writeCachedScene("a", big(300), 0);
    writeCachedScene("b", big(300), 0);
    writeCachedScene("c", big(300), 0);
    expect(listCachedSceneIds()).toEqual(["c", "b"]);
    expect(store.getItem("tovrel.scene.a")).toBeNull();
    expect(() => writeCachedScene("d", big(5_000), 0)).not.toThrow();
    expect(readCachedScene("d", 0)).toBeNull();
  });

  it("makes room for a setting by evicting cached scenes, oldest first", () => {
    writeCachedScene("a", big(250), 0);
    writeCachedScene("b", big(250), 0);
    writeCachedScene("c", big(250), 0);
    expect(safeSetItem("tovrel.dockWidth", "y".repeat(300))).toBe(true);
    expect(listCachedSceneIds()).toEqual(["c", "b"]);
    expect(store.getItem("tovrel.scene.a")).toBeNull();
    expect(store.getItem("tovrel.dockWidth")).toHaveLength(300);
  });

  it("stops when the cache is empty and the value still does not fit", () => {
    writeCachedScene("a", big(100), 0);
    expect(safeSetItem("k", "z".repeat(5_000))).toBe(false);
    expect(listCachedSceneIds()).toEqual([]);
    expect(store.getItem("tovrel.scene.a")).toBeNull();
  });
});
