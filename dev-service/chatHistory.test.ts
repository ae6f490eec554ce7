// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import { generatedHistory } from "./chatHistory.ts";

function setup() {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const json = (url: string, body: unknown, token?: string) =>
    call(url, { method: "POST", headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) }, body: JSON.stringify(body) });
  const token = async () => ((await (await json("/__test/token", { userId: "usr_dev" })).json()) as { token: string }).token;
  return { call, json, token };
}

type Job = { messages: { id: string; role: string; parts: { type: string; text?: string }[] }[] };

describe("a history step", () => {
  it("puts the given messages ahead of the message that started the turn", async () => {
    const { call, json, token } = setup();
    const given = [
      { id: "old_1", role: "user", parts: [{ type: "text", text: "yesterday" }], createdAt: "2026-01-01T10:00:00Z", author: { kind: "human", userId: "u2" } },
      { role: "assistant", parts: [{ type: "text", text: "reply" }] },
    ];
    expect((await json("/__test/agent", { turns: [{ jobId: "job_h", steps: [{ history: { messages: given } }, { text: "now" }] }] })).status).toBe(200);
    await (await json("/v1/responses", { stream: true, input: "today", scene_id: "scn_launch" }, await token())).text();
    const job = (await (await call("/__test/jobs/job_h")).json()) as Job;
    expect(job.messages.map((m) => [m.role, m.parts.map((p) => p.text).join("")])).toEqual([
      ["user", "yesterday"],
      ["assistant", "reply"],
      ["user", "today"],
      ["assistant", "now"],
    ]);
    expect(job.messages[0].id).toBe("old_1");
    expect(job.messages[1].id).toMatch(/^msg_/);
  });

  it.each([
    ["both a list and a count", { messages: [], generate: 2 }],
    ["neither", {}],
    ["a count of zero", { generate: 0 }],
    ["a count too large", { generate: 5_001 }],
  ])("refuses %s", async (_name, history) => {
    const { json } = setup();
    expect((await json("/__test/agent", { turns: [{ steps: [{ history }] }] })).status).toBe(400);
  });

  it("generates alternating messages of every part kind with file links on the given base", () => {
    const messages = generatedHistory(16, "http://svc:1", Date.parse("2026-06-01T12:00:00Z"));
    expect(messages.map((m) => m.role)).toEqual(Array.from({ length: 16 }, (_, i) => (i % 2 ? "assistant" : "user")));
    const kinds = new Set(messages.flatMap((m) => m.parts.map((p) => p.type)));
    expect([...kinds].sort()).toEqual(["file", "reasoning", "text", "tool"]);
    expect(messages.at(-1)?.createdAt).toBe("2026-06-01T11:59:00.000Z");
    const files = messages.flatMap((m) => m.parts.flatMap((p) => (p.type === "file" ? [p.url] : [])));
    expect(files.every((url) => url.startsWith("http://svc:1/__fixtures/chat/"))).toBe(true);
  });
});

describe("chat fixtures", () => {
  it.each([
    ["/__fixtures/chat/a.png", 200, "image/png"],
    ["/__fixtures/chat/report.PDF", 200, "application/pdf"],
    ["/__fixtures/chat/x.exe", 404, "application/json"],
    [`/v/frame?url=${encodeURIComponent("http://127.0.0.1:8787/__fixtures/chat/c.mov")}&t=0.5`, 200, "image/png"],
    ["/v/frame?url=javascript%3Aalert(1)", 400, "application/json"],
  ])("%s answers %i", async (url, status, type) => {
    const answer = await setup().call(url);
    expect(answer.status).toBe(status);
    expect(answer.headers.get("content-type")).toContain(type);
  });
});
