// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createApp } from "./app.ts";

function setup() {
  const { app } = createApp({ dev: false, test: true, distDir: "/nonexistent", peerAddress: () => "127.0.0.1" });
  const call = (url: string, init: RequestInit = {}) => app.request(`http://127.0.0.1:8787${url}`, init);
  const set = (body: unknown) => call("/__test/connections", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
  return { call, set };
}

describe("connection links", () => {
  it("answer their status to the token alone, and connect once authorized", async () => {
    const { call, set } = setup();
    expect((await set({ token: "tok_slack01", provider: "slack", label: "Slack", tool_count: 3, connected_asset_name: "Acme Slack", host: "slack.com" })).status).toBe(200);
    expect(await (await call("/connect/tok_slack01/status")).json()).toEqual({ status: "pending", label: "Slack", host: "slack.com" });
    const page = await (await call("/connect/tok_slack01")).text();
    expect(page).toContain("Authorize");
    expect(page).toContain('action="/connect/tok_slack01/authorize"');
    const done = await call("/connect/tok_slack01/authorize", { method: "POST" });
    expect(await done.text()).toContain("tovrel:connect-complete");
    expect(await (await call("/connect/tok_slack01/status")).json()).toEqual({ status: "connected", label: "Slack", host: "slack.com", connected_asset_name: "Acme Slack", tool_count: 3 });
    expect((await call("/connect/tok_nobody1/status")).status).toBe(404);
  });

  it("a pending link past its time answers expired and cannot be authorized", async () => {
    const { call, set } = setup();
    await set({ token: "tok_old_link", expires_at: "2020-01-01T00:00:00Z" });
    await call("/connect/tok_old_link/authorize", { method: "POST" });
    expect(await (await call("/connect/tok_old_link/status")).json()).toMatchObject({ status: "expired", expires_at: "2020-01-01T00:00:00Z" });
    expect(await (await call("/connect/tok_old_link")).text()).not.toContain("Authorize");
  });

  it("labels are escaped on the page, and the message page cannot be broken out of", async () => {
    const { call, set } = setup();
    await set({ token: "tok_escape1", label: "<img src=x onerror=alert(1)>" });
    expect(await (await call("/connect/tok_escape1")).text()).not.toContain("<img");
    const message = await (await call(`/__test/post-message?type=${encodeURIComponent("</script><script>alert(1)</script>")}`)).text();
    expect(message.match(/<script>/g)).toHaveLength(1);
  });

  it.each([
    ["a short token", { token: "short" }],
    ["an unknown status", { token: "tok_12345678", status: "maybe" }],
    ["an unreadable time", { token: "tok_12345678", expires_at: "soon" }],
  ])("refuses %s", async (_name, body) => {
    expect((await setup().set(body)).status).toBe(400);
  });
});
