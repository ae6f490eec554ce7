// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { serviceCaller } from "./testClient.ts";

type Hit = { id: string; kind: string; title: string; subtitle?: string; match?: { snippet: string; count: number; more?: boolean }; navigate: Record<string, unknown> };

function setup() {
  const call = serviceCaller();
  const search = async (path: string, q: string, userId = "usr_dev") => (await call("GET", `/api/search${path}?q=${encodeURIComponent(q)}`, undefined, userId)).body as unknown as Hit[];
  return { call, search };
}

describe("searches", () => {
  it("need a signed-in user", async () => {
    const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
    for (const path of ["/api/search?q=la", "/api/search/inside?q=launch", "/api/search/related?q=launch"]) expect((await app.request(`http://127.0.0.1${path}`)).status).toBe(401);
  });

  it("plain search finds scenes, cells and work jobs by every word of their titles, with where they live", async () => {
    const { search } = setup();
    const hits = await search("", "launch");
    expect(hits.map((h) => `${h.kind}:${h.id}`)).toEqual(["scene:scn_launch", "asset:ast_brief", "asset:ast_checklist", "job:job_email"]);
    expect(hits[0]).toMatchObject({ subtitle: "9 cells", navigate: { worldSlug: "acme", sceneSlug: "launch-plan", sceneId: "scn_launch" } });
    expect(hits[1].navigate).toMatchObject({ param: { name: "asset", value: "ast_brief" } });
    expect((await search("", "launch brief")).map((h) => h.id)).toEqual(["ast_brief"]);
    expect(await search("", "   ")).toEqual([]);
  });

  it("shows only what the user's own scene reads show", async () => {
    const { search } = setup();
    expect((await search("", "scratchpad")).map((h) => h.id)).toEqual(["ast_mine"]);
    expect(await search("", "scratchpad", "usr_ada")).toEqual([]);
    expect(await search("/inside", "hero image", "usr_ada")).toEqual([]);
    // Ada is no member of the Side Studio world.
    expect(await search("", "sketches", "usr_ada")).toEqual([]);
  });

  it("inside search matches cell content with a snippet and a count", async () => {
    const { search } = setup();
    const hits = await search("/inside", "copy");
    const check = hits.find((h) => h.id === "ast_copy_check")!;
    expect(check.match).toMatchObject({ count: 3 });
    expect(check.match!.snippet).toContain("Check the hero copy.");
    expect(hits.every((h) => h.match && h.match.count > 0)).toBe(true);
  });

  it("related search answers the scenes that hold what was found", async () => {
    const { search } = setup();
    expect((await search("/related", "runbook")).map((h) => `${h.kind}:${h.id}`)).toEqual(["scene:scn_ops"]);
  });

  it("answers a scripted list for its kind and text, as often as asked", async () => {
    const { call, search } = setup();
    const scripted = [{ id: "msg_1", kind: "message", title: "Scripted", match: { snippet: "s", count: 2 } }];
    expect((await call("POST", "/__test/search", { kind: "inside", q: "plan", hits: scripted, times: 1 })).status).toBe(200);
    expect(await search("/inside", "plan")).toEqual(scripted);
    expect(await search("/inside", "plan")).not.toEqual(scripted);
    expect((await call("POST", "/__test/search", { kind: "other", hits: [] })).status).toBe(400);
  });

  it("keeps session reports", async () => {
    const { call } = setup();
    const report = { query: "launch", shown: ["scene:scn_launch"], picked: null, rank: null, startedJob: false, rowsMs: 190, client: "desktop" };
    expect((await call("POST", "/api/search/sessions", report)).status).toBe(200);
    expect((await call("POST", "/api/search/sessions", { shown: [] })).status).toBe(400);
    expect((await call("GET", "/__test/search/sessions")).body).toEqual([{ ...report, userId: "usr_dev" }]);
  });
});
