// @vitest-environment node
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { scriptJson } from "./shares.ts";
import { CONTENT_POLICY, FRAME_SHELL_PATH, FRAME_SHELL_POLICY, PUBLIC_DATA_ELEMENT, PUBLIC_GLOBAL } from "../src/lib/contentPolicy.ts";

function setup(distDir = "/nonexistent") {
  const { app } = createApp({ dev: true, test: true, distDir, peerAddress: () => "127.0.0.1" });
  const post = async (path: string, body: unknown) =>
    (await (await app.request(`http://127.0.0.1${path}`, { method: "POST", body: JSON.stringify(body), headers: { "Content-Type": "application/json" } })).json()) as Record<string, string>;
  const get = (path: string, headers: Record<string, string> = {}) => app.request(`http://127.0.0.1${path}`, { headers });
  return { app, post, get };
}

describe("share links", () => {
  it("serve the scene's Public-layer cells as JSON that is never cached, and 404 for any other token", async () => {
    const { post, get } = setup();
    const { token, url } = await post("/__test/share", { sceneId: "scn_launch", live: true });
    expect(url).toBe(`http://127.0.0.1/share/scene/scn_launch/${token}`);
    const answer = await get(`/share/scene/scn_launch/${token}?format=json`);
    expect(answer.headers.get("cache-control")).toBe("no-store");
    const data = (await answer.json()) as { name: string; live: boolean; assets: { id: string; externalUrl: unknown }[] };
    expect(data).toMatchObject({ name: "Launch plan", live: true });
    expect(data.assets.map((a) => a.id)).toEqual(["ast_press"]);
    expect((await get(`/share/scene/scn_website/${token}?format=json`)).status).toBe(404);
    expect((await get(`/share/scene/scn_launch/shr_other?format=json`)).status).toBe(404);
  });

  it("the live stream opens only with that scene's live share token, never a session", async () => {
    const { post, get } = setup();
    const live = await post("/__test/share", { sceneId: "scn_launch", live: true });
    const still = await post("/__test/share", { sceneId: "scn_website", live: false });
    const { token: session } = await post("/__test/token", {});
    expect((await get(`/api/scenes/scn_launch/stream?token=${session}`)).status).toBe(401);
    expect((await get(`/api/scenes/scn_launch/stream?token=${still.token}`)).status).toBe(401);
    expect((await get(`/api/scenes/scn_website/stream?token=${still.token}`)).status).toBe(401);
    expect((await get(`/api/scenes/scn_website/stream?token=${live.token}`)).status).toBe(401);
    const stream = await get(`/api/scenes/scn_launch/stream?token=${live.token}`);
    expect(stream.status).toBe(200);
    const reader = stream.body!.getReader();
    expect(new TextDecoder().decode((await reader.read()).value)).toBe("retry: 500\n\n");
    await reader.cancel();
  });

  it("the address lookup answers only cells of that share", async () => {
    const { post, get } = setup();
    const { token } = await post("/__test/share", { sceneId: "scn_launch", cellIds: ["ast_brief"] });
    const ask = async (ref: string) => get(`/api/share/scene/scn_launch/${token}/address?ref=${encodeURIComponent(ref)}`);
    expect(await (await ask("/ast_brief")).json()).toEqual({ asset_id: "ast_brief" });
    expect((await ask("/ast_checklist")).status).toBe(404);
    expect((await ask("/ast_ops_runbook")).status).toBe(404);
  });

  it("the page carries the data as JSON that published text can neither close nor turn into replacement patterns", async () => {
    const dir = mkdtempSync(path.join(tmpdir(), "share-page-"));
    writeFileSync(path.join(dir, "index.html"), "<!doctype html><html><head><title>t</title></head><body></body></html>");
    const { post, get, app } = setup(dir);
    const { token: session } = await post("/__test/token", {});
    const name = "</script><script>alert(1)</script> $` $' $& $$ $1";
    await app.request("http://127.0.0.1/api/scenes/scn_launch", {
      method: "PUT",
      body: JSON.stringify({ name }),
      headers: { "Content-Type": "application/json", Authorization: `Bearer ${session}` },
    });
    const { token } = await post("/__test/share", { sceneId: "scn_launch" });
    const answer = await get(`/share/scene/scn_launch/${token}`);
    expect(answer.headers.get("content-security-policy")).toBe(CONTENT_POLICY);
    const html = await answer.text();
    expect(html.match(/<script\b/g)).toHaveLength(1);
    expect(html).toContain(`<script type="application/json" id="${PUBLIC_DATA_ELEMENT}">`);
    expect(html).toContain("\\u003c/script\\u003e");
    // The page around the data is the built page, once, and the data reads back whole.
    expect(html.match(/<title>t<\/title>/g)).toHaveLength(1);
    expect(html.endsWith("</head><body></body></html>")).toBe(true);
    const data = /<script type="application\/json" id="[^"]+">(.*?)<\/script>/.exec(html)?.[1] ?? "";
    expect((JSON.parse(data) as { name: string }).name).toBe(name);
    expect(JSON.parse(scriptJson({ s: "</script>&\u2028" }))).toEqual({ s: "</script>&\u2028" });
  });

  it("a share made to carry the window global gets it from a script file of its own, set before the client runs", async () => {
    const dir = mkdtempSync(path.join(tmpdir(), "share-global-"));
    writeFileSync(path.join(dir, "index.html"), '<!doctype html><html><head><script type="module" src="/a.js"></script></head><body></body></html>');
    const { post, get } = setup(dir);
    const { token } = await post("/__test/share", { sceneId: "scn_launch", carrier: "global", cellIds: ["ast_brief"] });
    const html = await (await get(`/share/scene/scn_launch/${token}`)).text();
    expect(html).not.toContain(PUBLIC_DATA_ELEMENT);
    expect(html.match(/<script\b[^>]*>/g)).toEqual(['<script type="module" src="/a.js">', `<script src="/share/scene/scn_launch/${token}/public.js">`]);

    const script = await get(`/share/scene/scn_launch/${token}/public.js`);
    expect(script.headers.get("content-type")).toMatch(/^text\/javascript/);
    expect(script.headers.get("cache-control")).toBe("no-store");
    expect(script.headers.get("x-content-type-options")).toBe("nosniff");
    const text = await script.text();
    expect(text.startsWith(`window.${PUBLIC_GLOBAL} = `)).toBe(true);
    const data = JSON.parse(text.slice(`window.${PUBLIC_GLOBAL} = `.length).replace(/;\n$/, "")) as { name: string; assets: { id: string }[] };
    expect([data.name, data.assets.map((cell) => cell.id)]).toEqual(["Launch plan", ["ast_brief"]]);
    expect((await get(`/share/scene/scn_launch/shr_other/public.js`)).status).toBe(404);
  });

  it("the built client is served with the page's policy, the frame shell with its own", async () => {
    const dir = mkdtempSync(path.join(tmpdir(), "client-"));
    writeFileSync(path.join(dir, "index.html"), "<!doctype html><html><head></head><body></body></html>");
    writeFileSync(path.join(dir, "content-frame.html"), "<!doctype html>");
    const { get } = setup(dir);
    for (const address of ["/", "/home", "/index.html"]) expect((await get(address)).headers.get("content-security-policy")).toBe(CONTENT_POLICY);
    expect((await get(FRAME_SHELL_PATH)).headers.get("content-security-policy")).toBe(FRAME_SHELL_POLICY);
  });
});
