import { describe, expect, it } from "vitest";
import { shortAge } from "../lib/shortAge";
import type { SearchHit } from "./searchHits";
import { cleanMessageTitle, highlightParts, hitPlace, hitWhere, staggerDelays } from "./searchText";

const here = { worldSlug: "acme", sceneSlug: "launch" };
const at = (worldSlug: string, sceneSlug: string | null) => ({ navigate: { worldSlug, sceneSlug } });
const hit = (kind: SearchHit["kind"], extra: Partial<SearchHit>): SearchHit => ({ kind, id: "x", title: "T", ...extra });

describe("hitWhere", () => {
  it.each<[string, SearchHit, string]>([
    ["a scene here", hit("scene", { ...at("acme", "ops"), world_name: "Acme" }), ""],
    ["an archived scene elsewhere", hit("scene", { ...at("studio", "s"), world_name: "Studio", archived: true }), "Archived · Studio"],
    ["a cell in the open scene", hit("asset", { ...at("acme", "launch"), world_name: "Acme", scene_name: "Launch" }), ""],
    ["a cell in a sibling scene", hit("asset", { ...at("acme", "ops"), world_name: "Acme", scene_name: "Operations" }), "Operations"],
    ["a job in the world itself", hit("job", { ...at("acme", null), world_name: "Acme", scene_name: "Acme" }), "Acme"],
    ["a message in another world", hit("message", { ...at("studio", "s"), world_name: "Studio", scene_name: "Sketches" }), "Sketches · Studio"],
    ["a matched hit", hit("message", { ...at("acme", "launch"), match: { count: 20, more: true } }), "20+"],
    ["a hit without a place", hit("asset", { world_name: "Acme" }), "Acme"],
  ])("%s", (_, h, expected) => expect(hitWhere(h, here)).toBe(expected));
});

describe("hitPlace", () => {
  const now = Date.parse("2026-03-10T12:00:00Z");
  it.each<[string, SearchHit, string]>([
    ["a cell", hit("asset", { subtitle: "tovrel/note", scene_name: "Launch", world_name: "Acme" }), "note · Launch · Acme"],
    ["an archived scene", hit("scene", { subtitle: "3 cells", archived: true, world_name: "Acme" }), "Archived · Acme"],
    ["a world", hit("scene", { subtitle: "World" }), "World"],
    ["a job", hit("job", { scene_name: "Acme", world_name: "Acme", created_at: "2026-03-10T09:00:00Z" }), "Acme · 3h"],
  ])("%s", (_, h, expected) => expect(hitPlace(h, now)).toBe(expected));
});

describe("shortAge", () => {
  const now = Date.parse("2026-03-31T12:00:00Z");
  it.each([
    ["2026-04-01T00:00:00Z", "now"],
    ["2026-03-31T11:59:30Z", "now"],
    ["2026-03-31T11:15:00Z", "45m"],
    ["2026-03-30T13:00:00Z", "23h"],
    ["2026-03-25T12:00:00Z", "6d"],
    ["2026-03-10T12:00:00Z", "3w"],
    ["not a date", "not a date"],
  ])("%s → %s", (time, expected) => expect(shortAge(time, now)).toBe(expected));
  it("gives nothing for nothing and a date beyond 30 days", () => {
    expect(shortAge(null, now)).toBeUndefined();
    expect(shortAge("2026-01-02T12:00:00Z", now)).toMatch(/Jan|2/);
  });
});

describe("message titles and highlights", () => {
  it.each([
    ["## Plan for **Q3** with [the doc](https://x.test/d) and `code`", "Plan for Q3 with the doc and code"],
    ["Re: #1 and __bold__ ### heading", "Re: #1 and bold heading"],
  ])("%s", (raw, clean) => expect(cleanMessageTitle(raw)).toBe(clean));

  it("marks the first occurrence whatever its case", () => {
    expect(highlightParts("Plan the plan", " PLAN ")).toEqual({ before: "", match: "Plan", after: " the plan" });
    expect(highlightParts("Launch", "zz")).toBeNull();
    expect(highlightParts("Launch", "")).toBeNull();
  });
});

describe("staggerDelays", () => {
  it("gives new keys 22 ms steps capped at eight and keeps the delays of keys already shown", () => {
    const first = staggerDelays(["a", "b", "c"], new Map());
    expect([...first.values()]).toEqual([0, 22, 44]);
    const keys = ["b", ...Array.from({ length: 10 }, (_, i) => `n${i}`)];
    const next = staggerDelays(keys, first);
    expect(next.get("b")).toBe(22);
    expect(keys.slice(1).map((k) => next.get(k))).toEqual([0, 22, 44, 66, 88, 110, 132, 154, 176, 176]);
  });
});
