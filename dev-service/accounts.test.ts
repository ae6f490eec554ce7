// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";

function setup() {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const json = async (url: string, init: RequestInit = {}) => (await call(url, init)).json() as Promise<Record<string, unknown>>;
  const token = async () => (await json("/dev/login", { method: "POST" })).token as string;
  return { call, json, token };
}

const post = (token: string, body: unknown): RequestInit => ({
  method: "POST",
  headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
  body: JSON.stringify(body),
});

describe("accounts area", () => {
  it("answers the configuration without a token, with the flags a test sets until reset", async () => {
    const { call, json } = setup();
    expect(await json("/api/config")).toMatchObject({ emailSignIn: true, googleSignIn: false });
    await call("/__test/config", { method: "PUT", body: JSON.stringify({ googleSignIn: true, emailSignIn: false, passwordSignIn: false }) });
    expect(await json("/api/config")).toMatchObject({ googleSignIn: true, emailSignIn: false, passwordSignIn: false, openSignUp: true });
    await call("/__test/reset", { method: "POST" });
    expect(await json("/api/config")).toMatchObject({ googleSignIn: false, emailSignIn: true });
  });

  it("copies a blueprint once per request id into the user's first world", async () => {
    const { call, token } = setup();
    const t = await token();
    const use = async (requestId: string) => call("/blueprints/crm/use", post(t, { requestId }));
    const first = (await (await use("11111111-1111-1111-1111-111111111111")).json()) as { path: string };
    expect(first.path).toMatch(/^\/[a-z0-9-]+\/[a-z0-9-]+$/);
    expect(await (await use("11111111-1111-1111-1111-111111111111")).json()).toEqual(first);
    const second = (await (await use("22222222-2222-2222-2222-222222222222")).json()) as { path: string };
    expect(second.path).not.toBe(first.path);
    expect((await call("/blueprints/crm/use", { method: "POST", body: "{}" })).status).toBe(401);
    expect((await call("/blueprints/nope/use", post(t, { requestId: "x" }))).status).toBe(404);
    expect((await call("/blueprints/crm/use", post(t, {}))).status).toBe(400);
  });

  it("serves the account page that posts the sheet's messages", async () => {
    const { call } = setup();
    const res = await call("/account?embed=1");
    expect(res.headers.get("content-type")).toMatch(/^text\/html/);
    const html = await res.text();
    for (const type of ["tovrel:close", "tovrel:signed-out", "tovrel:open-scene"]) expect(html).toContain(type);
  });

  it("records a workstation's heartbeat for a signed-in user", async () => {
    const { call, json, token } = setup();
    const t = await token();
    expect((await call("/api/assets/ast_1/heartbeat", post(t, { status: "online" }))).status).toBe(200);
    expect((await call("/api/assets/ast_1/heartbeat", { method: "POST", body: "{}" })).status).toBe(401);
    expect(await json("/__test/heartbeats")).toEqual([expect.objectContaining({ assetId: "ast_1", body: { status: "online" } })]);
  });
});
