// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { serviceCaller } from "./testClient.ts";

describe("drawing and review", () => {
  it("draws per world, lists for owners only, and a valid drawing joins every picker", async () => {
    const call = serviceCaller();
    expect((await call("GET", "/api/icons/draw?sceneId=scn_launch")).body).toEqual({ enabled: true });
    const drawn = await call("POST", "/api/icons/draw", { sceneId: "scn_launch", query: "rocket" });
    const icons = drawn.body.icons as { id: string; url: string }[];
    expect(icons).toHaveLength(2);
    expect(icons[0].url).toMatch(/^http:\/\/127\.0\.0\.1\/icons\/drawn\/[0-9a-f]{16}\.svg$/);

    // Another world sees none of them; a guest may neither draw nor review.
    expect((await call("GET", "/api/icons/drawn?sceneId=scn_studio")).body).toEqual({ drawings: [] });
    expect((await call("GET", "/api/icons/draw?sceneId=scn_harbor")).body).toEqual({ enabled: false });
    const refused = await call("GET", "/api/icons/drawn?sceneId=scn_harbor");
    expect(refused).toEqual({ status: 403, body: { error: "Only the world's owners review drawn icons." } });
    const member = await call("POST", `/api/icons/drawn/${icons[0].id}/review`, { sceneId: "scn_launch", status: "valid", words: "x" }, "usr_ada");
    expect(member.status).toBe(403);

    const listed = (await call("GET", "/api/icons/drawn?sceneId=scn_launch")).body.drawings as Record<string, unknown>[];
    expect(listed.map((d) => [d.subject, d.status, d.drawnBy])).toEqual([
      ["rocket", "staged", "Dev User"],
      ["rocket", "staged", "Dev User"],
    ]);
    expect(listed[0]).not.toHaveProperty("svg");

    const review = await call("POST", `/api/icons/drawn/${icons[0].id}/review`, { sceneId: "scn_website", status: "valid", words: "Rocket, launch, " });
    expect(review.body).toMatchObject({ status: "valid", words: ["rocket", "launch"] });
    const catalog = (await call("GET", "/api/icons?type=scene")).body;
    expect(catalog.drawnIcons).toEqual([{ id: icons[0].id, url: icons[0].url, words: ["rocket", "launch"] }]);
  });

  it.each([
    ["an unknown state", { status: "maybe", words: "a" }, 400],
    ["valid without words", { status: "valid", words: " , " }, 400],
    ["a drawing of another world", { status: "rejected", words: "a", sceneId: "scn_studio" }, 404],
  ])("refuses %s", async (_name, body, status) => {
    const call = serviceCaller();
    const drawn = await call("POST", "/api/icons/draw", { sceneId: "scn_launch", query: "kite" });
    const id = (drawn.body.icons as { id: string }[])[0].id;
    expect((await call("POST", `/api/icons/drawn/${id}/review`, { sceneId: "scn_launch", ...body })).status).toBe(status);
  });
});

describe("signing in", () => {
  // Only the public catalogue answers without a session; every other icons route is a person's.
  it.each([
    ["GET", "/api/icons", 200],
    ["POST", "/api/icons", 401],
    ["POST", "/api/icons/searches", 401],
    ["GET", "/api/icons/draw?sceneId=scn_launch", 401],
    ["POST", "/api/icons/draw", 401],
    ["GET", "/api/icons/drawn?sceneId=scn_launch", 401],
    ["POST", "/api/icons/drawn/0000000000000001/review", 401],
  ])("an anonymous %s %s answers %i", async (method, path, status) => {
    const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
    const body = method === "POST" ? JSON.stringify({ sceneId: "scn_launch", query: "kite", status: "valid", words: "kite" }) : undefined;
    const answer = await app.request(`http://127.0.0.1${path}`, { method, body, headers: { "Content-Type": "application/json" } });
    expect(answer.status).toBe(status);
  });
});

describe("drawn images", () => {
  it("are served as inert SVG, readable from the host's origin", async () => {
    const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
    const post = (url: string, body: unknown) =>
      app.request(`http://127.0.0.1${url}`, { method: "POST", body: JSON.stringify(body), headers: { "Content-Type": "application/json" } });
    const made = (await (await post("/__test/icons", { world: "scn_acme", drawing: { subject: "kite", svg: "<svg><script>x()</script></svg>" } })).json()) as {
      url: string;
    };
    const answer = await app.request(made.url, { headers: { Origin: "tovrel://localhost" } });
    expect(answer.status).toBe(200);
    expect(answer.headers.get("content-type")).toBe("image/svg+xml");
    expect(answer.headers.get("content-security-policy")).toMatch(/^sandbox;.*default-src 'none'/);
    expect(answer.headers.get("x-content-type-options")).toBe("nosniff");
    expect(answer.headers.get("access-control-allow-origin")).toBe("tovrel://localhost");
    expect((await app.request("http://127.0.0.1/icons/drawn/0000000000000099.svg")).status).toBe(404);
    expect((await app.request("http://127.0.0.1/icons/drawn/..%2Fx.svg")).status).toBe(404);
  });
});
