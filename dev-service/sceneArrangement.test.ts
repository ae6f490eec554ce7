// @vitest-environment node
import { describe, expect, it } from "vitest";
import { serviceCaller } from "./testClient.ts";
import { suggestIcon } from "./sceneArrangement.ts";

function setup() {
  const call = serviceCaller();
  const children = async (id = "scn_acme", archived = false) =>
    (await call("GET", `/api/scenes/${id}/children${archived ? "?includeArchived=true" : ""}`)).body as unknown as Record<string, unknown>[];
  return { call, children };
}

describe("moving scenes within a world", () => {
  it.each([
    ["into its own child", "scn_launch", { target_parent_id: "scn_website", within_world: true }, 400, "a scene cannot move into itself"],
    ["to a fourth level", "scn_ops", { target_parent_id: "scn_copy", within_world: true }, 400, "scenes nest at most three levels deep"],
    ["a two-level subtree under a top-level scene", "scn_launch", { target_parent_id: "scn_ops", within_world: true }, 400, "scenes nest at most three levels deep"],
    ["into another world", "scn_ops", { target_parent_id: "scn_studio", within_world: true }, 400, "the target is in another world"],
    ["with a bad order", "scn_ops", { target_parent_id: "scn_launch", within_world: true, order: [1] }, 400, "order must be a list of scene ids"],
    ["without a target", "scn_ops", { within_world: true }, 400, "target_parent_id is required"],
    ["a scene of a world where the user is a guest", "scn_board", { target_parent_id: "scn_harbor", within_world: true }, 403, "you may not arrange scenes here"],
  ])("refuses a move %s", async (_name, id, body, status, error) => {
    const { call } = setup();
    expect(await call("POST", `/api/scenes/${id}/move`, body)).toEqual({ status, body: { error } });
  });

  it("moves with the order given, pinning the scene", async () => {
    const { call, children } = setup();
    const moved = await call("POST", "/api/scenes/scn_notes/move", {
      target_parent_id: "scn_acme",
      within_world: true,
      order: ["scn_notes", "scn_ops", "scn_launch"],
    });
    expect(moved.status).toBe(200);
    const top = (await children()).filter((s) => s.parent_id === "scn_acme").sort((a, b) => Number(a.sort_order) - Number(b.sort_order));
    expect(top.slice(0, 3).map((s) => s.id)).toEqual(["scn_notes", "scn_ops", "scn_launch"]);
    expect(top[0].pinned).toBe(true);
  });

  it("asks before a move changes who can see the scene, and moves once confirmed", async () => {
    const { call, children } = setup();
    const asked = await call("POST", "/api/scenes/scn_ops/move", { target_parent_id: "scn_hiring", within_world: true });
    expect(asked.status).toBe(409);
    expect(asked.body.audience).toEqual({ gains: [{ id: "usr_noor", name: "Noor Haddad", email: "noor@tovrel.local", outside: false }], losses: [] });
    expect((await children()).find((s) => s.id === "scn_ops")?.parent_id).toBe("scn_acme");
    const done = await call("POST", "/api/scenes/scn_ops/move", { target_parent_id: "scn_hiring", within_world: true, confirm: true });
    expect(done.status).toBe(200);
    expect((await children()).find((s) => s.id === "scn_ops")?.parent_id).toBe("scn_hiring");
  });
});

describe("other scene operations", () => {
  it("moves to another world, asking first when people would lose access, never a scene that holds scenes", async () => {
    const { call, children } = setup();
    for (const grant_access of [false, true])
      expect(await call("POST", "/api/scenes/scn_website/move", { target_parent_id: "scn_studio", grant_access })).toEqual({
        status: 400,
        body: { error: "It holds scenes: move them out first" },
      });
    const asked = await call("POST", "/api/scenes/scn_copy/move", { target_parent_id: "scn_studio", grant_access: false });
    expect(asked.status).toBe(409);
    expect((asked.body.would_lose_access as { id: string }[]).map((p) => p.id)).toEqual(["usr_ada"]);
    expect((await call("POST", "/api/scenes/scn_copy/move", { target_parent_id: "scn_studio", grant_access: true })).status).toBe(200);
    expect((await children("scn_studio")).map((s) => [s.id, s.parent_id, s.root_scene_id].map(String).join("|")).sort()).toEqual([
      "scn_copy|scn_studio|scn_studio",
      "scn_sketches|scn_studio|scn_studio",
    ]);
  });

  it("copies a scene with its cells to the top of another world", async () => {
    const { call, children } = setup();
    const copy = await call("POST", "/api/scenes/scn_launch/copy", { target_world_id: "scn_studio" });
    expect(copy.status).toBe(200);
    expect(copy.body).toMatchObject({ name: "Launch plan", parent_id: "scn_studio", root_scene_id: "scn_studio" });
    expect((await children("scn_studio")).map((s) => s.id)).toContain(copy.body.id);
    expect(((await call("GET", `/api/scenes/${String(copy.body.id)}/full`)).body.assets as unknown[]).length).toBeGreaterThan(0);
    expect((await call("POST", "/api/scenes/scn_launch/copy", { target_world_id: "scn_ops" })).status).toBe(400);
  });

  it("pins, archives and deletes through their own requests without touching other settings", async () => {
    const { call, children } = setup();
    await call("PUT", "/api/scenes/scn_ops", { settings: { requireApproval: true } });
    const pinned = await call("PUT", "/api/scenes/scn_ops", { settings: { pinned: false } });
    expect(pinned.body).toMatchObject({ pinned: false, settings: { requireApproval: true, pinned: false } });
    await call("PUT", "/api/scenes/scn_ops", { isArchived: true });
    expect((await children()).map((s) => s.id)).not.toContain("scn_ops");
    expect((await children("scn_acme", true)).map((s) => s.id)).toContain("scn_ops");
    expect((await call("PUT", "/api/scenes/scn_ops", { isArchived: "yes" })).status).toBe(400);
    expect((await call("DELETE", "/api/scenes/scn_launch")).status).toBe(200);
    expect((await children("scn_acme", true)).map((s) => s.id)).not.toContain("scn_copy");
  });

  it("answers a share link and an icon suggestion", async () => {
    const { call } = setup();
    expect((await call("GET", "/api/scenes/scn_ops/share")).body.url).toMatch(/^http:\/\/127\.0\.0\.1\/share\/scene\/scn_ops\/shr_/);
    expect((await call("POST", "/api/suggest-icon", { name: "Research Lab", type: "organization" })).body).toMatchObject({ icon: "flask" });
    expect(suggestIcon("Acme", "organization").icon).toBe("building.2");
    expect((await call("POST", "/api/suggest-icon", { name: " " })).body).toEqual({});
  });
});
