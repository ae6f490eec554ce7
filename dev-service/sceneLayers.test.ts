// @vitest-environment node
import { describe, expect, it } from "vitest";
import { serviceCaller } from "./testClient.ts";

function setup() {
  const call = serviceCaller();
  const cells = async (sceneId: string) =>
    ((await call("GET", `/api/scenes/${sceneId}/fetch`)).body.assets as { changed: { id: string; layer_slug: string | null; link_shared: boolean; widget_data: Record<string, unknown> | null }[] })
      .changed;
  const slugs = async (sceneId: string) => Object.fromEntries((await cells(sceneId)).map((cell) => [cell.id, cell.layer_slug]));
  return { call, cells, slugs };
}

describe("publishing a scene to its link", () => {
  it("a dry run counts what would move and changes nothing; publishing makes the public layer and moves the team's cells", async () => {
    const { call, slugs } = setup();
    expect((await call("GET", "/api/scenes/scn_press/layer-chrome")).body.layers).not.toContainEqual(expect.objectContaining({ kind: "public" }));
    expect(await call("POST", "/api/scenes/scn_press/share/publish?dry=1")).toEqual({ status: 200, body: { moved: 2 } });
    expect(await slugs("scn_press")).toEqual({ ast_press_release: null, ast_press_contacts: null });

    expect(await call("POST", "/api/scenes/scn_press/share/publish")).toEqual({ status: 200, body: { moved: 2 } });
    expect(await slugs("scn_press")).toEqual({ ast_press_release: "shared", ast_press_contacts: "shared" });
    expect((await call("GET", "/api/scenes/scn_press/layer-chrome")).body.layers).toContainEqual(expect.objectContaining({ kind: "public", slug: "shared" }));
    expect((await call("POST", "/api/scenes/scn_press/share/publish?dry=1")).body).toEqual({ moved: 0 });
  });

  it("leaves private, custom-layer and schedule cells where they are", async () => {
    const { call, slugs } = setup();
    expect((await call("POST", "/api/scenes/scn_launch/share/publish")).body).toEqual({ moved: 6 });
    expect(await slugs("scn_launch")).toMatchObject({ ast_brief: "shared", ast_mood: "design", ast_mine: "private-usr_dev", ast_digest: null, ast_press: "shared", ast_release_week: "shared", ast_live_site: "shared" });
  });
});

describe("layers", () => {
  it("renames a custom layer and refuses a blank or long name", async () => {
    const { call } = setup();
    expect((await call("PATCH", "/api/scenes/scn_launch/layers/design", { name: "  Look  " })).body).toMatchObject({ slug: "design", name: "Look" });
    expect((await call("GET", "/api/scenes/scn_launch/layer-chrome")).body.layers).toContainEqual(expect.objectContaining({ slug: "design", name: "Look" }));
    expect(await call("PATCH", "/api/scenes/scn_launch/layers/design", { name: "  " })).toEqual({ status: 400, body: { error: "name must not be empty" } });
    expect((await call("PATCH", "/api/scenes/scn_launch/layers/design", { name: "x".repeat(61) })).status).toBe(400);
  });

  it.each([
    ["an unknown layer", "PATCH", "/api/scenes/scn_launch/layers/nope", "usr_dev", 404],
    ["the public layer", "DELETE", "/api/scenes/scn_launch/layers/shared", "usr_dev", 404],
    ["a layer, as a member", "DELETE", "/api/scenes/scn_launch/layers/design", "usr_ada", 403],
  ])("refuses to change %s", async (_name, method, url, userId, status) => {
    const { call } = setup();
    expect((await call(method, url, { name: "X" }, userId)).status).toBe(status);
  });

  it("deleting a layer hands its cells to the team", async () => {
    const { call, slugs } = setup();
    expect((await call("DELETE", "/api/scenes/scn_launch/layers/design")).status).toBe(200);
    expect((await slugs("scn_launch")).ast_mood).toBeNull();
    expect((await call("GET", "/api/scenes/scn_launch/layer-chrome")).body.layers).not.toContainEqual(expect.objectContaining({ slug: "design" }));
  });
});

describe("a cell's share link", () => {
  it("keeps its link until reset, and forgets it when unshared", async () => {
    const { call, cells } = setup();
    const first = (await call("GET", "/api/views/ast_brief/share")).body.url as string;
    expect(first).toMatch(/^http:\/\/127\.0\.0\.1\/share\/cell\/ast_brief\//);
    expect((await call("GET", "/api/views/ast_brief/share")).body.url).toBe(first);
    const renewed = (await call("POST", "/api/views/ast_brief/share/revoke")).body.url;
    expect(renewed).not.toBe(first);
    expect((await cells("scn_launch")).find((cell) => cell.id === "ast_brief")).toMatchObject({ link_shared: true, widget_data: { share_url: renewed } });
    await call("POST", "/api/views/ast_brief/share/unshare");
    const brief = (await cells("scn_launch")).find((cell) => cell.id === "ast_brief")!;
    expect(brief.link_shared).toBe(false);
    expect(brief.widget_data?.share_url).toBeUndefined();
    expect((await call("GET", "/api/views/ast_nope/share")).status).toBe(404);
  });
});
