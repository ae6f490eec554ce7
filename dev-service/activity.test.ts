// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { dayIn } from "./activity.ts";

async function setup() {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const { token } = (await (await call("/dev/login", { method: "POST" })).json()) as { token: string };
  const api = async (url: string, init: RequestInit = {}) => {
    const response = await call(url, { ...init, headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" } });
    return { status: response.status, body: (await response.json()) as Record<string, unknown> & { versions?: { ref: string; has_content: boolean }[] } };
  };
  const post = (url: string, body: unknown) => api(url, { method: "POST", body: JSON.stringify(body) });
  return { api, post, control: (url: string, body: unknown) => call(url, { method: "POST", body: JSON.stringify(body) }) };
}

describe("versions", () => {
  it("keeps a version of every write through the API, and restores one as a new version", async () => {
    const { api, post } = await setup();
    const made = await post("/api/scenes/scn_launch/assets", { type: "tovrel/note", name: "Scratch", metadata: { content: "one" } });
    const id = made.body.id as string;
    await api(`/api/scenes/scn_launch/assets/${id}`, { method: "PATCH", body: JSON.stringify({ fields: { content: "two" } }) });
    const list = await api(`/api/assets/${id}/versions?limit=5`);
    expect(list.body.versions!.map((v) => v.has_content)).toEqual([true, true]);
    const [newest, first] = list.body.versions!.map((v) => v.ref);
    expect((await api(`/api/assets/${id}/versions/${first}`)).body.fields).toEqual({ data: "one" });

    expect((await post(`/api/assets/${id}/restore`, { ref: first, layers: ["value"] })).status).toBe(200);
    const after = await api(`/api/assets/${id}/versions?limit=1`);
    expect(after.body.versions![0].ref).not.toBe(newest);
    expect((await api(`/api/assets/${id}/versions/${after.body.versions![0].ref}`)).body.fields).toEqual({ data: "one" });
    const timeline = await api(`/api/timeline?scene=scn_launch&days=14&tz=UTC&cell=${id}`);
    expect((timeline.body.entries as unknown[]).length).toBe(3);
  });

  it.each([
    ["layers that are not a set of known names", { ref: "v_copy_1", layers: ["html", "css"] }, 400],
    ["no layers", { ref: "v_copy_1", layers: [] }, 400],
    ["an unknown ref", { ref: "v_nope", layers: ["html"] }, 404],
  ])("refuses a restore with %s", async (_, body, status) => {
    const { post } = await setup();
    expect((await post("/api/assets/ast_copy_check/restore", body)).status).toBe(status);
  });

  it("answers 409 for a version without content, and 404 when reading it", async () => {
    const { api, post, control } = await setup();
    await control("/__test/versions", { cellId: "ast_copy_check", versions: [{ ref: "old", content: null }] });
    expect((await post("/api/assets/ast_copy_check/restore", { ref: "old", layers: ["value"] })).status).toBe(409);
    expect((await api("/api/assets/ast_copy_check/versions/old")).status).toBe(404);
  });
});

describe("timeline", () => {
  it("covers 14 days up to today in the zone, pages back 7 days at a time, and spans a world", async () => {
    const { api, control } = await setup();
    await control("/__test/clock", { at: "2026-12-17T23:30:00Z" });
    const first = await api("/api/timeline?scene=scn_acme&days=14&tz=Asia/Tokyo");
    expect([first.body.from, first.body.to, (first.body.scope as { kind: string }).kind]).toEqual(["2026-12-05", "2026-12-18", "world"]);
    const scenes = new Set((first.body.entries as { scene: { id: string } }[]).map((e) => e.scene.id));
    expect(scenes.size).toBeGreaterThan(1);
    const lanes = new Set((first.body.entries as { lane: string }[]).map((e) => e.lane));
    expect([...lanes].sort()).toEqual(["automation", "news", "quiet", "setup"]);
    expect(first.body.next).toBe("2026-12-05");
    const older = await api(`/api/timeline?scene=scn_acme&days=14&tz=Asia/Tokyo&before=${first.body.next as string}`);
    expect([older.body.from, older.body.to]).toEqual(["2026-11-28", "2026-12-04"]);
    expect(older.body.next).toBe("2026-11-28");
    const oldest = await api(`/api/timeline?scene=scn_acme&days=14&tz=Asia/Tokyo&before=2026-11-28`);
    expect((oldest.body.entries as unknown[]).length).toBe(1);
    expect(oldest.body.next).toBeNull();
  });

  it("keeps only the chosen people's entries", async () => {
    const { api } = await setup();
    const answer = await api("/api/timeline?scene=scn_acme&tz=UTC&person=usr_ada&person=usr_none");
    const who = new Set((answer.body.entries as { who: { personId: string } }[]).map((e) => e.who.personId));
    expect([...who]).toEqual(["usr_ada"]);
  });

  it("refuses an unknown zone", async () => {
    const { api } = await setup();
    expect((await api("/api/timeline?scene=scn_acme&tz=Mars/Base")).status).toBe(400);
  });

  it("takes days in the zone asked for", () => {
    expect(dayIn(Date.parse("2026-12-17T23:30:00Z"), "Asia/Tokyo")).toBe("2026-12-18");
    expect(dayIn(Date.parse("2026-12-17T23:30:00Z"), "America/New_York")).toBe("2026-12-17");
  });
});
