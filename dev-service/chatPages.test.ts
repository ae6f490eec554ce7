// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";

const PORT = 40123;

async function setup(options: { test?: boolean; userId?: string } = {}) {
  const { app, store } = createApp({ dev: true, test: options.test ?? true, distDir: "/nonexistent", port: PORT, peerAddress: () => "127.0.0.1" });
  const raw = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:${PORT}${url}`, init);
  const issued = await raw("/__test/token", { method: "POST", body: JSON.stringify({ userId: options.userId ?? "usr_dev" }) });
  const { token } = (await issued.json()) as { token: string };
  const call = async (method: string, url: string, body?: unknown) => {
    const answer = await raw(url, { method, headers: { Authorization: `Bearer ${token}` }, body: body === undefined ? undefined : JSON.stringify(body) });
    return { status: answer.status, body: (await answer.json()) as Record<string, unknown> };
  };
  const sceneJob = (id: string) => store().sceneJobs("scn_launch").find((job) => job.id === id);
  return { raw, call, token, sceneJob, store };
}

// The page's setup data, as its script reads it.
function pageSetup(html: string): Record<string, unknown> {
  const match = /<script type="application\/json" id="setup">([\s\S]*?)<\/script>/.exec(html);
  if (!match) throw new Error("no setup in the page");
  return JSON.parse(match[1]) as Record<string, unknown>;
}

describe("chat pages", () => {
  it.each<[string, string, number, string?]>([
    ["no token", "/v2-chat/scn_launch", 401],
    ["a wrong token", "/v2-chat/scn_launch?apiKey=nope", 401],
    ["an unknown scene", "/v2-chat/scn_nowhere?apiKey=TOKEN", 404],
    // Ada is no member of the studio: its id is refused as if it were not there.
    ["someone else's scene", "/v2-chat/scn_studio?apiKey=TOKEN", 404, "usr_ada"],
    ["someone else's private job", "/v2-job/job_ops_ada_private?apiKey=TOKEN", 404],
    ["a new job's page", "/v2-chat/scn_launch?apiKey=TOKEN&embed=1&theme=dark", 200],
    ["a job's page", "/v2-job/job_email?apiKey=TOKEN", 200],
  ])("%s (%s) answers %i, framable only by the client origins", async (_name, address, status, userId) => {
    const { raw, token } = await setup({ userId });
    const answer = await raw(address.replace("TOKEN", token));
    expect(answer.status).toBe(status);
    const policy = answer.headers.get("content-security-policy") ?? "";
    expect(policy).toBe(`frame-ancestors 'self' tovrel://localhost http://localhost:1420 http://127.0.0.1:1420 http://localhost:${PORT}`);
    expect(answer.headers.get("referrer-policy")).toBe("no-referrer");
    const html = await answer.text();
    expect(html.includes("tovrel:ready")).toBe(status === 200);
  });

  it("carries the job's words as data the page's script cannot be broken out of", async () => {
    const { raw, token, store } = await setup();
    // A job with no conversation yet shows its prompt as the first line.
    const job = store().sceneJobs("scn_ops").find((j) => j.id === "job_ops_done")!;
    job.prompt = `</script><script>parent.postMessage("owned","*")</script>`;
    const html = await (await raw(`/v2-job/job_ops_done?apiKey=${token}&theme=dark`)).text();
    expect(html).not.toContain("</script><script>parent");
    expect(pageSetup(html)).toMatchObject({ kind: "v2-job", jobId: "job_ops_done", theme: "dark", lines: [{ role: "user", text: job.prompt }] });
  });

  it.each(["job_email", "job_feedback"])("opens the seeded job %s on a short conversation: the ask, a tool the agent used, its answer", async (id) => {
    const { raw, call, token } = await setup();
    const lines = (await call("GET", `/v2/jobs/${id}/messages`)).body.lines as { role: string; text: string }[];
    expect(lines.map((line) => line.role)).toEqual(["user", "tool", "agent"]);
    for (const line of lines) expect(line.text.trim()).not.toBe("");
    expect(pageSetup(await (await raw(`/v2-job/${id}?apiKey=${token}`)).text()).lines).toEqual(lines.map((line) => ({ ...line, files: [] })));
    // A test reset brings the seeded conversation back after a follow-up.
    await raw("/__test/chat-page", { method: "POST", body: JSON.stringify({ turnMs: 0 }) });
    await call("POST", `/v2/jobs/${id}/messages`, { text: "Thanks" });
    await raw("/__test/reset", { method: "POST" });
    const { token: fresh } = (await (await raw("/__test/token", { method: "POST", body: JSON.stringify({ userId: "usr_dev" }) })).json()) as { token: string };
    expect(await (await raw(`/v2/jobs/${id}/messages`, { headers: { Authorization: `Bearer ${fresh}` } })).json()).toMatchObject({ lines });
  });

  it("takes the test settings for ready and turn length into the page", async () => {
    const { raw, token } = await setup();
    expect((await raw("/__test/chat-page", { method: "POST", body: JSON.stringify({ readyDelayMs: 250, neverReady: true }) })).status).toBe(200);
    expect(pageSetup(await (await raw(`/v2-chat/scn_launch?apiKey=${token}`)).text()).settings).toEqual({ readyDelayMs: 250, neverReady: true, turnMs: 400 });
    for (const bad of [{ readyDelayMs: -1 }, { turnMs: "5" }, { neverReady: 1 }])
      expect((await raw("/__test/chat-page", { method: "POST", body: JSON.stringify(bad) })).status).toBe(400);
  });
});

describe("client origins", () => {
  it.each([
    [true, `http://localhost:${PORT}`, `http://localhost:${PORT}`],
    [true, "http://localhost:9999", null],
    [false, `http://localhost:${PORT}`, null],
    [false, "tovrel://localhost", "tovrel://localhost"],
  ])("test mode %s admits %s: %s", async (test, origin, allowed) => {
    const { raw } = await setup({ test });
    const answer = await raw("/health", { headers: { Origin: origin } });
    expect(answer.headers.get("access-control-allow-origin")).toBe(allowed);
  });
});

describe("job endpoints of the chat page", () => {
  it("makes a running job with the first message, answers it after the turn, and marks it done", async () => {
    const { call, raw, sceneJob } = await setup();
    await raw("/__test/chat-page", { method: "POST", body: JSON.stringify({ turnMs: 30 }) });
    const made = await call("POST", "/v2/scenes/scn_launch/jobs", { text: "Plan the launch\nwith details", files: [], private: true });
    expect(made.status).toBe(200);
    const id = (made.body.job as { id: string }).id;
    expect(sceneJob(id)).toMatchObject({ title: "Plan the launch", status: "running", layer_id: "private-usr_dev", user_id: "usr_dev" });
    const full = await call("GET", "/api/scenes/scn_launch/full");
    expect((full.body.jobs as { id: string; status: string }[]).find((job) => job.id === id)?.status).toBe("running");
    // The job's snapshot is the same job, for a caller that reads the service's API rather than the page.
    expect((await call("GET", `/v2/jobs/${id}`)).body).toMatchObject({
      status: "running",
      messages: [{ role: "user", parts: [{ type: "text", text: "Plan the launch\nwith details" }] }],
    });

    const done = await call("GET", `/v2/jobs/${id}/messages?wait=1`);
    expect(done.body).toEqual({
      lines: [
        { role: "user", text: "Plan the launch\nwith details", files: [] },
        { role: "agent", text: "Done: Plan the launch\nwith details", files: [] },
      ],
      running: false,
    });
    expect(sceneJob(id)?.status).toBe("completed");
    const snapshot = await call("GET", `/v2/jobs/${id}`);
    expect(snapshot.body).toMatchObject({ status: "completed", activeResponseId: null });
    expect((snapshot.body.messages as { role: string }[]).map((message) => message.role)).toEqual(["user", "assistant"]);
  });

  it("stop ends the turn as cancelled and send-now answers at once", async () => {
    const { call, raw, sceneJob } = await setup();
    await raw("/__test/chat-page", { method: "POST", body: JSON.stringify({ turnMs: 60_000 }) });
    expect((await call("POST", "/v2/jobs/job_feedback/messages", { text: "Shorter please" })).status).toBe(200);
    expect(sceneJob("job_feedback")?.status).toBe("running");
    const waiting = call("GET", "/v2/jobs/job_feedback/messages?wait=1");
    await call("POST", "/v2/jobs/job_feedback/stop", {});
    expect(((await waiting).body.lines as { text: string }[]).at(-1)?.text).toBe("Stopped.");
    expect(sceneJob("job_feedback")?.status).toBe("cancelled");

    await call("POST", "/v2/jobs/job_feedback/messages", { text: "", files: ["https://files.example/a.pdf"] });
    await call("POST", "/v2/jobs/job_feedback/send-now", {});
    expect(sceneJob("job_feedback")?.status).toBe("completed");
    expect(((await call("GET", "/v2/jobs/job_feedback/messages")).body.lines as { text: string }[]).at(-1)?.text).toBe("Done: 1 file(s)");
  });

  it.each([
    ["blank text and no files", { text: "  ", files: [] }],
    ["files that are not a list of texts", { text: "hi", files: [1] }],
    ["anchors that are not objects", { text: "hi", anchors: ["a"] }],
    ["text that is not a text", { text: 5 }],
  ])("refuses %s", async (_name, body) => {
    const { call } = await setup();
    expect((await call("POST", "/v2/scenes/scn_launch/jobs", body)).status).toBe(400);
    expect((await call("POST", "/v2/jobs/job_email/messages", body)).status).toBe(400);
  });

  it("keeps jobs the caller cannot see out of reach", async () => {
    const { call } = await setup();
    expect((await call("POST", "/v2/jobs/job_ops_ada_private/messages", { text: "hi" })).status).toBe(404);
    expect((await call("POST", "/v2/jobs/job_ops_ada_private/stop", {})).status).toBe(404);
    expect((await call("GET", "/v2/jobs/job_ops_ada_private")).status).toBe(404);
    expect((await call("GET", "/v2/jobs/job_nowhere")).status).toBe(404);
  });
});
