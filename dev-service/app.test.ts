// @vitest-environment node
import { mkdtempSync, mkdirSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { createApp, type AppOptions } from "./app.ts";

function makeDist(): string {
  const dir = mkdtempSync(path.join(tmpdir(), "dev-service-dist-"));
  mkdirSync(path.join(dir, "assets"));
  writeFileSync(path.join(dir, "index.html"), "<!doctype html><div id=root></div>");
  writeFileSync(path.join(dir, "assets", "app.js"), "console.log(1)");
  return dir;
}

const dist = makeDist();

function setup(options: Partial<AppOptions> = {}, peer = "127.0.0.1") {
  const { app } = createApp({ dev: false, test: true, distDir: dist, peerAddress: () => peer, ...options });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const signIn = async () => ((await (await call("/dev/login", { method: "POST" })).json()) as { token: string }).token;
  const auth = (token: string, init: RequestInit = {}) => ({ ...init, headers: { ...init.headers, Authorization: `Bearer ${token}` } });
  return { app, call, signIn, auth };
}

describe("answers", () => {
  it.each([
    ["no token", "/auth/me", {}, 401],
    ["unknown token", "/api/worlds", { headers: { Authorization: "Bearer dev_unknown" } }, 401],
    ["token in the query of a plain request", "/api/worlds?token=x", {}, 401],
    ["unknown API path", "/api/nothing-here", "auth", 404],
    ["unknown scene", "/api/scenes/scn_none/fetch", "auth", 404],
    ["body that is not JSON", "/api/scenes/scn_launch/assets/reorder", "badjson", 400],
    ["non-GET to a client path", "/acme", { method: "POST" }, 404],
  ] as const)("%s: JSON error with status %i", async (_name, url, init, status) => {
    const { call, signIn, auth } = setup();
    const token = await signIn();
    const request =
      init === "auth" ? auth(token) : init === "badjson" ? auth(token, { method: "PUT", body: "{nope" }) : (init as RequestInit);
    const response = await call(url, request);
    expect(response.status).toBe(status);
    expect(response.headers.get("content-type")).toMatch(/^application\/json/);
    expect(await response.json()).toHaveProperty("error");
  });

  it("allows the host's and the dev server's origins only", async () => {
    const { call } = setup();
    const preflight = (origin: string) =>
      call("/api/worlds", { method: "OPTIONS", headers: { Origin: origin, "Access-Control-Request-Method": "GET" } });
    expect((await preflight("tovrel://localhost")).headers.get("access-control-allow-origin")).toBe("tovrel://localhost");
    expect((await preflight("http://localhost:1420")).headers.get("access-control-allow-origin")).toBe("http://localhost:1420");
    expect((await preflight("https://evil.example")).headers.get("access-control-allow-origin")).toBeNull();
  });
});

describe("sign-in", () => {
  it("offers developer sign-in only with the dev flag and only to this machine", async () => {
    const off = setup({ test: false });
    expect((await off.call("/dev/login", { method: "POST" })).status).toBe(404);
    expect((await off.call("/login")).status).toBe(404);

    const remote = setup({ dev: true, test: false }, "192.0.2.7");
    expect((await remote.call("/dev/login", { method: "POST" })).status).toBe(403);
    expect((await remote.call("/login", { method: "POST" })).status).toBe(403);

    const local = setup({ dev: true, test: false }, "::ffff:127.0.0.1");
    const answer = await local.call("/dev/login", { method: "POST" });
    expect(answer.status).toBe(200);
    const body = (await answer.json()) as { token: string };
    expect(body).toMatchObject({ user: { id: "usr_dev" } });
    expect(body.token).toMatch(/^dev_/);
  });

  it("signs in through the page and hands the token back to a path of this origin", async () => {
    const { call, auth } = setup();
    const page = await call("/login?returnTo=%2Facme%3Fasset%3Dx");
    expect(await page.text()).toContain('value="/acme?asset=x"');

    const form = new URLSearchParams({ returnTo: "/acme?asset=x", client: "" });
    const answer = await call("/login", { method: "POST", body: form, headers: { "Content-Type": "application/x-www-form-urlencoded" } });
    expect(answer.status).toBe(303);
    const location = new URL(answer.headers.get("location")!, "http://127.0.0.1:8787");
    expect(location.pathname).toBe("/acme");
    expect(location.searchParams.get("asset")).toBe("x");
    const me = await call("/auth/me", auth(location.searchParams.get("token")!));
    expect(await me.json()).toMatchObject({ id: "usr_dev", name: "Dev User", email: "dev@tovrel.local", language: "en" });
  });

  it("hands a desktop sign-in to the host's loopback listener", async () => {
    const { call } = setup();
    const form = new URLSearchParams({ returnTo: "https://evil.example/", client: "desktop" });
    const answer = await call("/login", { method: "POST", body: form, headers: { "Content-Type": "application/x-www-form-urlencoded" } });
    expect(answer.headers.get("location")).toMatch(/^http:\/\/127\.0\.0\.1:19285\/\?token=dev_/);
  });

  it("sends the providers' sign-in addresses to the sign-in page with their query", async () => {
    const { call } = setup();
    const answer = await call("/auth/google/signin?client=desktop");
    expect(answer.status).toBe(302);
    expect(answer.headers.get("location")).toBe("/login?client=desktop");
  });
});

describe("test controls", () => {
  it("exist only in test mode", async () => {
    const { call } = setup({ dev: true, test: false });
    const answer = await call("/__test/reset", { method: "POST" });
    expect(answer.status).toBe(404);
    expect(answer.headers.get("content-type")).toMatch(/^application\/json/);
  });

  it("script a failure for the next matching requests, then let them through", async () => {
    const { call, signIn, auth } = setup();
    const token = await signIn();
    await call("/__test/fail", { method: "POST", body: JSON.stringify({ path: "/api/scenes/*", status: 503, times: 2 }) });
    expect((await call("/api/worlds", auth(token))).status).toBe(200);
    expect((await call("/api/scenes/scn_acme/children", auth(token))).status).toBe(503);
    expect(await (await call("/api/scenes/scn_acme/full", auth(token))).json()).toEqual({ error: "scripted failure" });
    expect((await call("/api/scenes/scn_acme/children", auth(token))).status).toBe(200);
  });

  it("log what was sent, and forget tokens on reset", async () => {
    const { call, signIn, auth } = setup();
    const token = await signIn();
    await call("/api/scenes/scn_launch/assets/reorder", auth(token, { method: "PUT", body: JSON.stringify({ updates: [] }), headers: { Origin: "tovrel://localhost" } }));
    const log = (await (await call("/__test/requests")).json()) as Array<Record<string, unknown>>;
    expect(log.at(-1)).toMatchObject({
      method: "PUT",
      path: "/api/scenes/scn_launch/assets/reorder",
      authorization: `Bearer ${token}`,
      origin: "tovrel://localhost",
      body: { updates: [] },
    });
    await call("/__test/reset", { method: "POST" });
    expect((await call("/api/worlds", auth(token))).status).toBe(401);
    expect(await (await call("/__test/requests")).json()).toEqual([expect.objectContaining({ path: "/api/worlds" })]);
  });
});

describe("scene stream", () => {
  async function readUntil(reader: ReadableStreamDefaultReader<Uint8Array>, want: RegExp): Promise<string> {
    const decoder = new TextDecoder();
    let text = "";
    while (!want.test(text)) {
      const { value, done } = await reader.read();
      if (done) break;
      text += decoder.decode(value, { stream: true });
    }
    return text;
  }

  it("pushes a change as a delta since the head the stream was opened with", async () => {
    const { call, signIn, auth } = setup();
    const token = await signIn();
    const { head } = (await (await call("/api/scenes/scn_launch/fetch", auth(token))).json()) as { head: string };
    const stream = await call(`/api/scenes/scn_launch/fetch/stream?token=${token}&head=${head}`);
    expect(stream.headers.get("content-type")).toMatch(/^text\/event-stream/);
    const reader = stream.body!.getReader();

    await call("/__test/scene-change", { method: "POST", body: JSON.stringify({ sceneId: "scn_launch", upsert: [{ id: "ast_brief", name: "Pushed" }] }) });
    await call("/__test/scene-change", { method: "POST", body: JSON.stringify({ sceneId: "scn_launch", remove: ["ast_mood"], via: "notice" }) });
    const text = await readUntil(reader, /"type":"delta"/);
    const events = text.split("\n\n").filter((e) => e.startsWith("data: ")).map((e): unknown => JSON.parse(e.slice(6)));
    expect(events[0]).toMatchObject({ v: 1, kind: "delta", assets: { changed: [{ id: "ast_brief", name: "Pushed" }], removed: [] } });
    expect(events[1]).toEqual({ type: "delta" });
    await reader.cancel();
  });

  it("refuses a stream without a valid token", async () => {
    const { call } = setup();
    expect((await call("/api/me/stream?token=nope")).status).toBe(401);
  });
});

describe("the built client", () => {
  it("serves files, falls back to index.html for client paths, and stays inside its folder", async () => {
    const { call } = setup();
    const asset = await call("/assets/app.js");
    expect(asset.headers.get("content-type")).toMatch(/javascript/);
    expect(await asset.text()).toBe("console.log(1)");
    expect(await (await call("/acme/launch-plan?asset=ast_brief")).text()).toContain("id=root");
    expect((await call("/assets/missing.js")).status).toBe(404);
    for (const sneaky of ["/..%2f..%2f..%2fetc%2fpasswd", "/assets/..%2f..%2f..%2fetc%2fhostname"]) {
      expect(await (await call(sneaky)).text()).not.toMatch(/root:|^[a-z0-9-]+\n$/);
    }
  });
});
