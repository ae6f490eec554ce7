// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { DEV_TRANSCRIPT, MAX_RECORDING_BYTES, UNREADABLE_RECORDING } from "./composer.ts";
import type { LoggedRequest } from "./testControls.ts";

function setup() {
  const { app } = createApp({ dev: true, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const signIn = async () => ((await (await call("/dev/login", { method: "POST" })).json()) as { token: string }).token;
  return { call, signIn };
}

const WEBM = [0x1a, 0x45, 0xdf, 0xa3, 0x9f, 0x42, 0x86, 0x81];
const ascii = (text: string) => [...text].map((ch) => ch.charCodeAt(0));

function form(bytes: number[] | null, extra: Record<string, string> = {}, size?: number): FormData {
  const body = new FormData();
  if (bytes) {
    const data = new Uint8Array(size ?? bytes.length + 8);
    data.set(bytes);
    body.append("audio", new File([data], "voice.webm", { type: "audio/webm" }));
  }
  for (const [key, value] of Object.entries(extra)) body.append(key, value);
  return body;
}

describe("transcription", () => {
  it("reads WebM, Ogg, WAV and MP4 by their first bytes and refuses the rest", async () => {
    const { call, signIn } = setup();
    const token = await signIn();
    const cases: [string, number[] | null, number, unknown][] = [
      ["webm", WEBM, 200, { transcript: DEV_TRANSCRIPT }],
      ["ogg", ascii("OggS\0\x02"), 200, { transcript: DEV_TRANSCRIPT }],
      ["wav", [...ascii("RIFF"), 1, 2, 3, 4, ...ascii("WAVE")], 200, { transcript: DEV_TRANSCRIPT }],
      ["mp4, as WebKit on GStreamer records", [0, 0, 0, 0x1c, ...ascii("ftypiso6")], 200, { transcript: DEV_TRANSCRIPT }],
      ["an mp4 box that is not ftyp", [0, 0, 0, 0x1c, ...ascii("moovmvhd")], 415, { error: UNREADABLE_RECORDING }],
      ["riff that is not wave", [...ascii("RIFF"), 1, 2, 3, 4, ...ascii("AVI ")], 415, { error: UNREADABLE_RECORDING }],
      ["text", ascii("hello"), 415, { error: UNREADABLE_RECORDING }],
      ["no audio part", null, 400, { error: "audio is required" }],
    ];
    for (const [label, bytes, status, answer] of cases) {
      const res = await call("/api/transcribe", { method: "POST", headers: { Authorization: `Bearer ${token}` }, body: form(bytes) });
      expect([label, res.status, await res.json()]).toEqual([label, status, answer]);
    }
  });

  it("wants a session, refuses recordings over 25 MiB, and answers queued transcripts in order", async () => {
    const { call, signIn } = setup();
    expect((await call("/api/transcribe", { method: "POST", body: form(WEBM) })).status).toBe(401);
    const token = await signIn();
    const post = (body: FormData) => call("/api/transcribe", { method: "POST", headers: { Authorization: `Bearer ${token}` }, body });
    expect((await post(form(WEBM, {}, MAX_RECORDING_BYTES + 1))).status).toBe(413);

    await call("/__test/transcripts", { method: "POST", body: JSON.stringify({ texts: ["first", "second"] }) });
    const texts = [];
    for (let i = 0; i < 3; i++) texts.push(((await (await post(form(WEBM))).json()) as { transcript: string }).transcript);
    expect(texts).toEqual(["first", "second", DEV_TRANSCRIPT]);
  });

  it("logs a multipart body as its parts, with a file's first bytes and never its whole content", async () => {
    const { call, signIn } = setup();
    const token = await signIn();
    await call("/api/transcribe", { method: "POST", headers: { Authorization: `Bearer ${token}` }, body: form(WEBM, { orgId: "scn_acme" }) });
    const log = (await (await call("/__test/requests")).json()) as LoggedRequest[];
    const entry = log.find((r) => r.path === "/api/transcribe");
    expect(entry?.body).toEqual({
      parts: [
        { name: "audio", fileName: "voice.webm", type: "audio/webm", size: 16, firstBytes: "1a45dfa39f4286810000000000000000" },
        { name: "orgId", value: "scn_acme" },
      ],
    });
  });
});

describe("agents and people", () => {
  it("lists a visible scene's agents with sections, cost tiers, recommended slots and a default, and hides others'", async () => {
    const { call, signIn } = setup();
    const token = await signIn();
    const get = (path: string) => call(path, { headers: { Authorization: `Bearer ${token}` } });
    const answer = (await (await get("/api/scenes/scn_launch/agents")).json()) as {
      agents: { id: string; agent_id: string; section?: string; cost_tier: string }[];
      recommended: { agent_id: string }[];
      defaultAgentId: string;
    };
    const ids = answer.agents.map((a) => a.id);
    expect(ids).toContain(answer.defaultAgentId);
    expect(answer.recommended.every((slot) => answer.agents.some((a) => a.agent_id === slot.agent_id))).toBe(true);
    expect(answer.agents.some((a) => a.section)).toBe(true);
    expect(answer.agents.every((a) => a.cost_tier)).toBe(true);
    expect((await get("/api/scenes/scn_nowhere/agents")).status).toBe(404);

    const members = (await (await get("/api/scenes/scn_launch/members?inherited=1")).json()) as { name: string; github_username: string }[];
    expect(members.map((m) => [m.name, m.github_username])).toEqual([
      ["Dev User", "devuser"],
      ["Ada Park", "adapark"],
    ]);
  });
});

describe("holding answers", () => {
  it("keeps matching requests waiting until released, and only as many as asked", async () => {
    const { call, signIn } = setup();
    const token = await signIn();
    await call("/__test/hold", { method: "POST", body: JSON.stringify({ method: "GET", path: "/api/scenes/*", times: 1 }) });
    let answered = false;
    const held = Promise.resolve(call("/api/scenes/scn_launch/agents", { headers: { Authorization: `Bearer ${token}` } })).then((res) => {
      answered = true;
      return res;
    });
    // A second request is past the hold's count and answers at once.
    expect((await call("/api/scenes/scn_launch/agents", { headers: { Authorization: `Bearer ${token}` } })).status).toBe(200);
    expect(answered).toBe(false);
    expect(await (await call("/__test/hold", { method: "DELETE" })).json()).toEqual({ released: 1 });
    expect((await held).status).toBe(200);
  });
});
