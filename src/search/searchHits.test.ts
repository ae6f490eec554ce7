import { afterEach, describe, expect, it } from "vitest";
import { setCurrentUserId } from "../lib/server";
import type { Cell, FullScene, Scene } from "../lib/types";
import {
  addRelatedHits,
  capHits,
  hitKey,
  hitMatchesQuery,
  localHits,
  localRank,
  mergeInsideHits,
  mergeServerHits,
  rankLocal,
  recentHits,
  toSearchHits,
  type SearchHit,
} from "./searchHits";
import type { SearchPlace } from "./searchPlaces";

const scene = (id: string, name: string, extra: Partial<Scene> = {}): Scene => ({ id, name, parent_id: null, ...extra });
const cell = (id: string, name: string, extra: Partial<Cell> = {}): Cell => ({ id, type: "tovrel/note", name, ...extra });
const hit = (kind: SearchHit["kind"], id: string, title = id, extra: Partial<SearchHit> = {}): SearchHit => ({ kind, id, title, ...extra });
const keys = (hits: SearchHit[]) => hits.map(hitKey);

afterEach(() => setCurrentUserId(null));

describe("localHits", () => {
  const full: FullScene = {
    ...scene("scn_a", "Launch"),
    assets: [
      cell("ast_1", "Brief", { color: "#AABBCC" }),
      cell("ast_link", "Elsewhere", { type: "tovrel/scene" }),
      cell("ast_sched", "Digest", { type: "tovrel/schedule" }),
      cell("ast_mine", "Mine", { layer_slug: "private-usr_me" }),
      cell("ast_theirs", "Theirs", { layer_slug: "private-usr_other" }),
    ],
    jobs: [
      { id: "job_1", title: "Draft", status: "running", origin: "human", created_at: "2026-01-01T00:00:00Z" },
      { id: "job_2", title: null, status: "completed" },
      { id: "job_run", title: "Nightly", origin: "schedule" },
      { id: "job_mcp", title: "Tool call", origin: "mcp" },
    ],
  };

  it("builds scene, cell and work-job hits from a place's snapshot", () => {
    setCurrentUserId("usr_me");
    const places: SearchPlace[] = [
      { scene: scene("scn_a", "Launch", { tint: "#112233" }), worldSlug: "acme", sceneSlug: "launch", worldName: "Acme" },
      { scene: scene("scn_w", "Acme"), worldSlug: "acme", sceneSlug: null, worldName: "Acme" },
      { scene: scene("scn_b", "Uncached"), worldSlug: "acme", sceneSlug: "b", worldName: "Acme" },
    ];
    const hits = localHits(places, (id) => (id === "scn_a" ? full : null));
    expect(keys(hits)).toEqual(["scene:scn_a", "asset:ast_1", "asset:ast_sched", "asset:ast_mine", "job:job_1", "job:job_2", "scene:scn_w", "scene:scn_b"]);
    const [launch, brief] = hits;
    // The schedule is a system cell: it is searchable but not counted.
    expect(launch).toMatchObject({ subtitle: "2 cells", tint: "112233", world_name: "Acme", navigate: { worldSlug: "acme", sceneSlug: "launch" } });
    expect(brief).toMatchObject({ tint: "AABBCC", scene_name: "Launch", navigate: { param: { name: "asset", value: "ast_1" } }, held: { sceneId: "scn_a" } });
    expect(hits.find((h) => h.id === "job_2")?.title).toBe("(untitled job)");
    expect(hits.find((h) => h.id === "scn_w")).toMatchObject({ subtitle: "World", world_name: undefined });
    expect(hits.find((h) => h.id === "scn_b")?.subtitle).toBeUndefined();
  });

  it("counts one cell in the singular and prefers a snapshot the place carries", () => {
    const one: FullScene = { ...scene("scn_c", "Solo"), assets: [cell("ast_x", "Only")] };
    const [first] = localHits([{ scene: one, worldSlug: null, sceneSlug: null, worldName: null, full: one }], () => null);
    expect(first.subtitle).toBe("World");
    const [again] = localHits([{ scene: one, worldSlug: "w", sceneSlug: "solo", worldName: "W", full: one }], () => null);
    expect(again.subtitle).toBe("1 cell");
  });
});

describe("ranking", () => {
  it("orders exact, prefix, word, inside and description, shorter titles first within a rank", () => {
    const described = hit("asset", "desc", "Notes", { held: { sceneId: "s", asset: cell("desc", "Notes", { description: "the plan for Q4" }) } });
    const hits = [hit("scene", "air", "airplanes"), described, hit("scene", "q3", "Q3 plan"), hit("scene", "planning", "Planning"), hit("scene", "plan", "plan"), hit("scene", "plans", "Plans")];
    expect(keys(rankLocal(hits, "  Plan "))).toEqual(["scene:plan", "scene:plans", "scene:planning", "scene:q3", "scene:air", "asset:desc"]);
    expect(localRank(hit("scene", "x", "zzz"), "plan")).toBeNull();
    expect(localRank(hit("scene", "x", "plan"), "   ")).toBeNull();
  });

  it("a key found twice keeps its better-ranked copy, and each kind keeps only what its cap allows", () => {
    const out = rankLocal([hit("scene", "a", "zplan"), hit("scene", "a", "plan"), ...Array.from({ length: 9 }, (_, i) => hit("asset", `c${i}`, `plan ${9 - i}`))], "plan");
    expect(out.filter((h) => h.kind === "scene").map((h) => h.title)).toEqual(["plan"]);
    expect(out.filter((h) => h.kind === "asset").map((h) => h.id)).toEqual(["c0", "c1", "c2", "c3", "c4"]);
  });

  it("ties keep index order", () => {
    expect(keys(rankLocal([hit("job", "b", "plan b"), hit("job", "a", "plan a")], "plan"))).toEqual(["job:b", "job:a"]);
  });

  // The one-pass ranking, and its reuse of the last query's matches while the text grows, must give
  // what ranking every hit, sorting and capping gives, whichever order the keystrokes come in.
  it("gives the same list as ranking, sorting and capping the whole index, for every keystroke", () => {
    const words = ["plan", "Planning", "airplane", "Q3 plan", "plan q", "notes", "a plan b", "PLAN", "plaN Quick"];
    const index: SearchHit[] = [];
    for (let i = 0; i < 120; i++) {
      const kind = (["scene", "asset", "job", "message"] as const)[i % 4];
      const title = `${words[i % words.length]}${i % 7 === 0 ? "" : ` ${i % 11}`}`;
      // Every fifth hit repeats an earlier key under another title; some only mention the text.
      const id = i % 5 === 0 && i > 0 ? `h${i - 8}` : `h${i}`;
      const held = i % 6 === 0 ? { sceneId: "s", asset: cell(id, title, { description: `about the ${words[(i + 3) % words.length]}` }) } : undefined;
      index.push(hit(kind, id, title, held ? { held } : {}));
    }
    const plainly = (query: string) => {
      const ranked = index
        .map((h, at) => ({ h, at, rank: localRank(h, query) }))
        .filter((entry): entry is { h: SearchHit; at: number; rank: number } => entry.rank !== null)
        .sort((a, b) => a.rank - b.rank || a.h.title.length - b.h.title.length || a.at - b.at);
      return keys(capHits(ranked.map((entry) => entry.h)));
    };
    const typed = ["p", "pl", "pla", "plan", "plan ", "plan q", "plan qu", "plan", "an", "zzq", "n", "no", "q3", "", "plan"];
    for (const query of typed) expect([query, keys(rankLocal(index, query))]).toEqual([query, plainly(query)]);
  });
});

describe("capHits", () => {
  const cells = (plain: number, matched: number) => [
    ...Array.from({ length: plain }, (_, i) => hit("asset", `p${i}`)),
    ...Array.from({ length: matched }, (_, i) => hit("asset", `m${i}`, `m${i}`, { match: { count: 1 } })),
  ];
  it.each([
    [7, 4, 5, 3],
    [2, 10, 2, 6],
    [0, 12, 0, 8],
  ])("%i plain and %i matched cells keep %i and %i", (plain, matched, keptPlain, keptMatched) => {
    const out = capHits(cells(plain, matched));
    expect(out.filter((h) => !h.match)).toHaveLength(keptPlain);
    expect(out.filter((h) => h.match)).toHaveLength(keptMatched);
  });

  it("drops repeated keys, keeps five of the other kinds and lists kinds in order", () => {
    const list = [hit("message", "m"), ...Array.from({ length: 7 }, (_, i) => hit("scene", `s${i}`)), hit("scene", "s0", "again"), hit("job", "j")];
    const out = capHits(list);
    expect(keys(out)).toEqual(["scene:s0", "scene:s1", "scene:s2", "scene:s3", "scene:s4", "job:j", "message:m"]);
    expect(out[0].title).toBe("s0");
  });
});

describe("recentHits", () => {
  it("lists known scenes in recency order, six at most", () => {
    const hits = Array.from({ length: 8 }, (_, i) => hit("scene", `s${i}`));
    expect(keys(recentHits([...hits, hit("asset", "s1")], ["gone", "s7", "s1", "s2", "s3", "s4", "s5", "s6"]))).toEqual([
      "scene:s7",
      "scene:s1",
      "scene:s2",
      "scene:s3",
      "scene:s4",
      "scene:s5",
    ]);
  });
});

describe("merging", () => {
  const held = { sceneId: "scn_a" };
  it("a hit found locally and by the service shows once, with the local held and names and the service's match", () => {
    const local = [hit("asset", "a1", "Brief", { held, world_name: "Acme" })];
    const plain = [hit("asset", "a1", "Brief (service)", { world_name: "Other", scene_name: "Launch", icon_name: "doc" }), hit("scene", "s9", "Elsewhere")];
    const merged = mergeServerHits(local, plain);
    expect(keys(merged)).toEqual(["scene:s9", "asset:a1"]);
    expect(merged[1]).toMatchObject({ title: "Brief", held, world_name: "Acme", scene_name: "Launch", icon_name: "doc" });

    const inside = [hit("asset", "a1", "x", { match: { snippet: "the brief", count: 2 } }), hit("message", "msg1", "Hello", { match: { count: 1 } })];
    const withInside = mergeInsideHits(merged, inside);
    expect(keys(withInside)).toEqual(["scene:s9", "asset:a1", "message:msg1"]);
    expect(withInside[1]).toMatchObject({ held, match: { snippet: "the brief", count: 2 } });
    expect(mergeInsideHits(merged, [])).toEqual(merged);
  });

  it("related hits come after, six at most, with what the client holds, regrouped and uncapped", () => {
    const list = Array.from({ length: 5 }, (_, i) => hit("scene", `s${i}`));
    const related = [hit("scene", "s0"), hit("asset", "a1"), ...Array.from({ length: 7 }, (_, i) => hit("scene", `r${i}`))];
    const out = addRelatedHits(list, related, [hit("asset", "a1", "a1", { held })]);
    expect(keys(out)).toEqual([...list.map(hitKey), "scene:r0", "scene:r1", "scene:r2", "scene:r3", "scene:r4", "asset:a1"]);
    expect(out.at(-1)?.held).toBe(held);
  });
});

describe("hitMatchesQuery", () => {
  it.each([
    ["des", hit("scene", "1", "Design"), true],
    ["des", hit("scene", "1", "Deck", { subtitle: "Pitch" }), false],
    ["des", hit("asset", "1", "Deck", { match: { snippet: "…the designs…" } }), true],
    ["plan q", hit("scene", "1", "Plan", { subtitle: "Q3" }), true],
    ["plan q", hit("scene", "1", "Plan"), false],
  ])("%s in %j: %s", (query, h, expected) => {
    expect(hitMatchesQuery(h, query)).toBe(expected);
  });
});

describe("toSearchHits", () => {
  it("keeps well-formed hits and cleans what it keeps", () => {
    const hits = toSearchHits([
      { id: "s1", kind: "scene", title: "Ok", tint: "#A1B2C3", navigate: { worldSlug: "w", sceneSlug: "s", param: { name: "asset", value: "a" } } },
      { id: "s2", kind: "scene", title: { html: "<b>x</b>" }, tint: "red", navigate: { worldSlug: "w", sceneSlug: null, param: { name: "token", value: "x" } } },
      { id: 3, kind: "scene", title: "numeric id" },
      { id: "x", kind: "widget", title: "unknown kind" },
      { id: "m", kind: "message", title: "M", match: { snippet: "s", count: "many", more: true } },
      { id: "n", kind: "asset", title: "Launch brief", match: { snippet: "# Launch brief Ship the new site on **Friday**…", count: 1 } },
      null,
    ]);
    expect(keys(hits)).toEqual(["scene:s1", "scene:s2", "message:m", "asset:n"]);
    expect(hits[0]).toMatchObject({ tint: "A1B2C3", navigate: { param: { name: "asset", value: "a" } } });
    expect(hits[1]).toMatchObject({ title: "" });
    expect(hits[1].tint).toBeUndefined();
    expect(hits[1].navigate?.param).toBeUndefined();
    expect(hits[2].match).toEqual({ snippet: "s", more: true });
    // A row shows the text of the service's snippet, not its Markdown.
    expect(hits[3].match).toEqual({ snippet: "Launch brief Ship the new site on Friday…", count: 1 });
    expect(toSearchHits({ hits: [] })).toEqual([]);
  });
});
