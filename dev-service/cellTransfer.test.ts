// @vitest-environment node
import { describe, expect, it } from "vitest";
import { serviceCaller } from "./testClient.ts";

type CellRow = { id: string; name: string; layer_slug: string | null; link_shared: boolean; view_config: Record<string, unknown>; widget_data: Record<string, unknown> | null };

function setup() {
  const call = serviceCaller();
  const cells = async (sceneId: string, userId = "usr_dev") =>
    ((await call("GET", `/api/scenes/${sceneId}/fetch`, undefined, userId)).body.assets as { changed: CellRow[] }).changed;
  const transfer = (sceneId: string, cellId: string, body: Record<string, unknown>, userId = "usr_dev") =>
    call("POST", `/api/scenes/${sceneId}/assets/${cellId}/transfer`, body, userId);
  return { call, cells, transfer };
}

describe("moving and copying a cell to another scene", () => {
  it("a move takes the cell out of its scene and lands it, same id, in the team of the other", async () => {
    const { cells, transfer } = setup();
    const before = (await cells("scn_launch")).find((cell) => cell.id === "ast_mood")!;
    expect(before.layer_slug).toBe("design");

    expect(await transfer("scn_launch", "ast_mood", { target_scene_id: "scn_website", mode: "move", include_view_config: true })).toEqual({
      status: 200,
      body: { ok: true, asset_id: "ast_mood" },
    });
    expect((await cells("scn_launch")).map((cell) => cell.id)).not.toContain("ast_mood");
    const landed = (await cells("scn_website")).find((cell) => cell.id === "ast_mood");
    expect(landed).toMatchObject({ name: "Moodboard", layer_slug: null, view_config: before.view_config });
  });

  it("a copy leaves the original and makes a new cell without the original's share link", async () => {
    const { call, cells, transfer } = setup();
    const { body: link } = await call("GET", "/api/views/ast_brief/share");
    expect(link.url).toEqual(expect.any(String));

    const { body } = await transfer("scn_launch", "ast_brief", { target_scene_id: "scn_website", mode: "copy", include_view_config: false });
    expect(body.asset_id).not.toBe("ast_brief");
    expect((await cells("scn_launch")).find((cell) => cell.id === "ast_brief")).toMatchObject({ link_shared: true });
    const copy = (await cells("scn_website")).find((cell) => cell.id === body.asset_id)!;
    expect(copy).toMatchObject({ name: "Launch brief", link_shared: false, view_config: {} });
    expect(copy.widget_data?.share_url).toBeUndefined();
  });

  it("a private cell stays private to its owner in the other scene", async () => {
    const { cells, transfer } = setup();
    const { body } = await transfer("scn_launch", "ast_mine", { target_scene_id: "scn_website", mode: "copy", include_view_config: true });
    expect((await cells("scn_website")).find((cell) => cell.id === body.asset_id)?.layer_slug).toBe("private-usr_dev");
    expect((await cells("scn_website", "usr_ada")).map((cell) => cell.id)).not.toContain(body.asset_id);
  });

  it.each([
    ["no target", "scn_launch", "ast_brief", { mode: "copy" }, "usr_dev", 400],
    ["an unknown mode", "scn_launch", "ast_brief", { target_scene_id: "scn_website", mode: "link" }, "usr_dev", 400],
    ["the scene it is in", "scn_launch", "ast_brief", { target_scene_id: "scn_launch", mode: "move" }, "usr_dev", 400],
    ["a scene the user cannot see", "scn_launch", "ast_brief", { target_scene_id: "scn_studio", mode: "copy" }, "usr_ada", 404],
    ["someone else's private cell", "scn_launch", "ast_mine", { target_scene_id: "scn_website", mode: "move" }, "usr_ada", 404],
    ["a cell from another scene's address", "scn_website", "ast_brief", { target_scene_id: "scn_copy", mode: "move" }, "usr_dev", 404],
  ])("refuses %s and changes nothing", async (_name, sceneId, cellId, body, userId, status) => {
    const { cells, transfer } = setup();
    const before = { launch: await cells("scn_launch"), website: await cells("scn_website"), copy: await cells("scn_copy") };
    expect((await transfer(sceneId, cellId, body, userId)).status).toBe(status);
    expect({ launch: await cells("scn_launch"), website: await cells("scn_website"), copy: await cells("scn_copy") }).toEqual(before);
  });
});
