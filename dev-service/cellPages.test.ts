// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";

function setup() {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const signIn = async () => ((await (await call("/dev/login", { method: "POST" })).json()) as { token: string }).token;
  return { call, signIn };
}

describe("cell pages", () => {
  it("serves the experience pages to a signed-in user only", async () => {
    const { call, signIn } = setup();
    const token = await signIn();
    expect((await call("/api/asset-experiences/tovrel/note/index.html")).status).toBe(401);
    const page = await call("/api/asset-experiences/tovrel/note/index.html", { headers: { Authorization: `Bearer ${token}` } });
    expect(page.headers.get("content-type")).toContain("text/html");
    expect(await page.text()).toContain('source: "tovrelExperience"');
    expect((await call("/api/asset-experiences/tovrel/nope/index.html", { headers: { Authorization: `Bearer ${token}` } })).status).toBe(404);
  });

  it("renders a framed cell for the token in its address, escaping the cell's text", async () => {
    const { call, signIn } = setup();
    const token = await signIn();
    await call("/__test/scene-change", {
      method: "POST",
      body: JSON.stringify({ sceneId: "scn_launch", upsert: [{ id: "ast_milestones", name: "<b>Milestones</b>" }] }),
    });
    expect((await call("/api/widgets/ast_milestones/render")).status).toBe(401);
    const page = await call(`/api/widgets/ast_milestones/render?token=${token}&theme=light`);
    const html = await page.text();
    expect(html).toContain("&lt;b&gt;Milestones&lt;/b&gt;");
    expect(html).toContain("<td>Copy final</td>");
    expect(html).toContain('data-theme="light"');
    expect(page.headers.get("referrer-policy")).toBe("no-referrer");
    expect((await call(`/api/widgets/ast_none/render?token=${token}`)).status).toBe(404);
  });

  it("runs only the actions a cell's toolbar names", async () => {
    const { call, signIn } = setup();
    const auth = { method: "POST", headers: { Authorization: `Bearer ${await signIn()}` } };
    expect((await call("/api/assets/ast_milestones/actions/archive-done", auth)).status).toBe(200);
    expect((await call("/api/assets/ast_milestones/actions/drop-table", auth)).status).toBe(404);
  });
});
