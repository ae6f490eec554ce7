// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";
import type { LoggedRequest } from "./testControls.ts";

function setup() {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const json = (url: string, body: unknown, token?: string) =>
    call(url, { method: "POST", headers: { "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) }, body: JSON.stringify(body) });
  const token = async () => ((await (await json("/__test/token", {})).json()) as { token: string }).token;
  return { call, json, token };
}

const forms = [
  { kind: "secret", title: "API key", fields: [{ key: "value", label: "API key", hidden: true, required: true }] },
  { kind: "account", title: "Slack account", provider: "Slack", fields: [] },
];

describe("credential requests", () => {
  it("answer only a signed-in person, and 404 for a token nobody issued", async () => {
    const { call, json, token } = setup();
    await json("/__test/credential-requests", { token: "req_a", forms, scene: { name: "Launch" } });
    expect((await call("/api/credential-requests/req_a")).status).toBe(401);
    const bearer = { headers: { Authorization: `Bearer ${await token()}` } };
    expect(await (await call("/api/credential-requests/req_a", bearer)).json()).toEqual({ status: "open", forms, scene: { name: "Launch" } });
    expect((await call("/api/credential-requests/req_zz", bearer)).status).toBe(404);
  });

  it("refuses a blank required field by its label, then completes the waiting call once and refuses a second fill", async () => {
    const { call, json, token } = setup();
    const session = await token();
    await json("/__test/credential-requests", { token: "req_b", forms });
    await json("/__test/agent", {
      turns: [{ jobId: "job_cred", steps: [{ suspend: { id: "call_cred", name: "request_credentials", input: { collect_token: "req_b" }, form: "secret", card: { as: "sign_in" } } }] }],
    });
    const turn = await json("/v1/responses", { stream: true, input: "need a key", scene_id: "scn_launch" }, session);
    await turn.text();

    const blank = await json("/api/credential-requests/req_b", { values: [{ value: "  " }, {}], audiences: ["mine", null] }, session);
    expect(blank.status).toBe(400);
    expect(await blank.json()).toEqual({ error: "API key is required." });

    const filled = await json("/api/credential-requests/req_b", { values: [{ value: "sk-live-9" }, {}], audiences: ["mine", null] }, session);
    expect(filled.status).toBe(200);
    const job = (await (await call("/__test/jobs/job_cred")).json()) as { messages: { parts: { tool?: { id: string; status: string; output: unknown } }[] }[] };
    const tool = job.messages.flatMap((m) => m.parts).find((p) => p.tool?.id === "call_cred")?.tool;
    expect(tool).toMatchObject({ status: "completed", output: { stored: ["API key"], accounts: [{ name: "Slack" }], filled_by: "usr_dev" } });
    expect(JSON.stringify(tool)).not.toContain("sk-live-9");

    expect((await json("/api/credential-requests/req_b", { values: [{ value: "x" }, {}], audiences: [null, null] }, session)).status).toBe(409);
    const inspected = (await (await call("/__test/credential-requests/req_b")).json()) as { filled: boolean; received: { values: unknown; audiences: unknown }[] };
    expect(inspected.filled).toBe(true);
    expect(inspected.received).toMatchObject([{ values: [{ value: "sk-live-9" }, {}], audiences: ["mine", null] }]);

    const log = (await (await call("/__test/requests")).json()) as LoggedRequest[];
    const posts = log.filter((r) => r.path === "/api/credential-requests/req_b");
    expect(posts).toHaveLength(3);
    expect(JSON.stringify(log)).not.toContain("sk-live-9");
    expect(posts[1].body).toEqual({ values: "[redacted]", audiences: ["mine", null] });
  });

  it.each([
    ["values of the wrong length", { values: [{ value: "x" }], audiences: [null, null] }],
    ["audiences missing", { values: [{ value: "x" }, {}] }],
    ["a value that is not text", { values: [{ value: 5 }, {}], audiences: [null, null] }],
  ])("refuses %s", async (_name, body) => {
    const { json, token } = setup();
    await json("/__test/credential-requests", { token: "req_c", forms });
    expect((await json("/api/credential-requests/req_c", body, await token())).status).toBe(400);
  });

  it("refuses a test request whose token could not travel in a path", async () => {
    const { json } = setup();
    expect((await json("/__test/credential-requests", { token: "../x", forms })).status).toBe(400);
  });
});
