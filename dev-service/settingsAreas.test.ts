// @vitest-environment node
import { describe, expect, it } from "vitest";
import { serviceCaller } from "./testClient.ts";

function setup() {
  const call = serviceCaller();
  return { call };
}

describe("a scene's handle", () => {
  it.each([
    ["a free handle", "launch-2026", 200, null],
    ["its own handle", "launch-plan", 200, null],
    ["a handle another scene in the world holds", "hiring", 409, "that handle is taken in this world"],
    ["a former handle of another scene", "ops-old", 409, "that handle is taken in this world"],
    ["spaces", "launch plan", 400, "a handle holds only letters, digits and single dashes"],
    ["a slash", "a/b", 400, "a handle holds only letters, digits and single dashes"],
    ["nothing", "", 400, "a handle holds only letters, digits and single dashes"],
  ])("%s", async (_name, slug, status, error) => {
    const { call } = setup();
    if (slug === "ops-old") {
      await call("PUT", "/api/scenes/scn_ops", { slug: "ops-old" });
      await call("PUT", "/api/scenes/scn_ops", { slug: "operations" });
    }
    const answer = await call("PUT", "/api/scenes/scn_launch", { slug });
    expect(answer.status).toBe(status);
    if (error) expect(answer.body).toEqual({ error });
    else expect(answer.body.slug).toBe(slug);
  });

  it("keeps the old handle opening the scene, and a handle free in another world is free", async () => {
    const { call } = setup();
    await call("PUT", "/api/scenes/scn_launch", { slug: "launch-2026" });
    const scene = await call("PUT", "/api/scenes/scn_sketches", { slug: "hiring" });
    expect(scene).toMatchObject({ status: 200, body: { slug: "hiring" } });
    const launch = await call("PUT", "/api/scenes/scn_launch", { description: "x" });
    expect(launch.body).toMatchObject({ slug: "launch-2026", former_slugs: ["launch-plan"] });
  });
});

describe("public site", () => {
  it("offers the Public layer's first page, publishes it, and turning off every link ends it", async () => {
    const { call } = setup();
    const before = await call("GET", "/api/scenes/scn_launch/public-address");
    expect(before.body).toEqual({
      url: "http://127.0.0.1/p/launch-plan",
      on: false,
      shows: null,
      would_show: { name: "Press note" },
      may_change: true,
    });
    expect((await call("PUT", "/api/scenes/scn_launch/public-address", { on: true })).body).toMatchObject({ on: true, shows: { name: "Press note" } });
    expect((await call("POST", "/api/scenes/scn_launch/share/unpublish")).body).toEqual({ revokedAssets: 1 });
    expect((await call("GET", "/api/scenes/scn_launch/public-address")).body).toMatchObject({ on: false, shows: null });
    expect((await call("POST", "/api/scenes/scn_launch/share/unpublish")).body).toEqual({ revokedAssets: 0 });
  });

  it.each([
    ["a scene with nothing public", "scn_ops", { on: true }, 400, "Nothing is in the Public layer to show"],
    ["a guest", "scn_board", { on: false }, 403, "Only admins can change the public site"],
    ["a bad body", "scn_launch", { on: "yes" }, 400, "on must be true or false"],
  ])("refuses %s", async (_name, id, body, status, error) => {
    const { call } = setup();
    expect(await call("PUT", `/api/scenes/${id}/public-address`, body)).toEqual({ status, body: { error } });
  });
});

describe("usage", () => {
  it("answers the totals alone without a breakdown, and scales other periods", async () => {
    const { call } = setup();
    const month = await call("GET", "/api/usage?scope=org&id=scn_acme&period=month&breakdown=all");
    expect(month.body.totals).toMatchObject({ estimatedCost: 12.5 });
    expect((month.body.byDay as { date: string }[]).map((d) => d.date)).toContain("2026-03-05");
    expect((month.body.byUser as { userId?: string }[]).some((u) => u.userId === undefined)).toBe(true);
    expect(Object.keys((await call("GET", "/api/usage?scope=scene&id=scn_launch")).body)).toEqual(["totals"]);
    expect((await call("GET", "/api/usage?scope=org&id=scn_acme&period=day&breakdown=none")).body).toMatchObject({ totals: { estimatedCost: 1.25 } });
  });

  it.each([
    ["scope=team&id=scn_acme", 400, "scope is org or scene"],
    ["scope=org&id=scn_launch", 400, "id must name a world for scope org"],
    ["scope=scene&id=scn_launch&period=year", 400, "period is day, week, month or all"],
    ["scope=scene&id=scn_nope", 404, "scene not found"],
  ])("refuses %s", async (query, status, error) => {
    const { call } = setup();
    expect(await call("GET", `/api/usage?${query}`)).toEqual({ status, body: { error } });
  });

  it("answers a report set by the test control until the seed is asked back", async () => {
    const { call } = setup();
    await call("POST", "/__test/usage", { report: { totals: { estimatedCost: 0.004 } } });
    expect((await call("GET", "/api/usage?scope=org&id=scn_acme")).body).toEqual({ totals: { estimatedCost: 0.004 } });
    await call("POST", "/__test/usage", { report: null });
    expect((await call("GET", "/api/usage?scope=org&id=scn_acme")).body).toMatchObject({ totals: { estimatedCost: 12.5 } });
  });
});
