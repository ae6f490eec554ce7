import { describe, expect, it } from "vitest";
import { connectTarget, connectView, expiryText, hostOf, readStatus, type ConnectSource, type ConnectStatus } from "./connect";

describe("hostOf", () => {
  it.each([
    ["https://www.Slack.com/oauth", "slack.com"],
    ["mcp.linear.app", "mcp.linear.app"],
    ["http://127.0.0.1:8787/x", "127.0.0.1"],
    ["", undefined],
    ["https://", undefined],
    [null, undefined],
  ])("%s gives %s", (value, host) => {
    expect(hostOf(value)).toBe(host);
  });
});

describe("expiryText", () => {
  const now = Date.parse("2026-12-17T10:00:00Z");
  it.each([
    ["90 seconds ahead rounds up", "2026-12-17T10:01:30Z", { expired: false, text: "Expires in 2m" }],
    ["exactly a minute", "2026-12-17T10:01:00Z", { expired: false, text: "Expires in 1m" }],
    ["one second left", "2026-12-17T10:00:01Z", { expired: false, text: "Expires in 1m" }],
    ["at the time", "2026-12-17T10:00:00Z", { expired: true, text: "Expired" }],
    ["past", "2026-12-17T09:00:00Z", { expired: true, text: "Expired" }],
    ["unreadable", "soon", { expired: false, text: "" }],
    ["none", undefined, { expired: false, text: "" }],
  ])("%s", (_name, iso, result) => {
    expect(expiryText(iso, now)).toEqual(result);
  });
});

describe("connectView", () => {
  const now = Date.parse("2026-12-17T10:00:00Z");
  const source = (output: Record<string, unknown> = {}, linkText?: string, input: Record<string, unknown> = {}): ConnectSource => ({ output, input, linkText });
  it.each<[string, ConnectStatus | undefined, ConnectSource, { host?: string; title: string; state: string }]>([
    ["a provider without status", undefined, source({ provider: "github" }), { host: "github.com", title: "GitHub", state: "pending" }],
    ["the input's provider stands in", undefined, source({}, undefined, { provider: "google_calendar" }), { host: "accounts.google.com", title: "Google Calendar", state: "pending" }],
    ["a link's words over the provider", undefined, source({ provider: "slack" }, "Slack workspace"), { host: "slack.com", title: "Slack workspace", state: "pending" }],
    ["an MCP host names the title by its second label", undefined, source({ server_url: "https://mcp.Linear.app/sse" }), { host: "mcp.linear.app", title: "linear", state: "pending" }],
    ["the status's empty host wins over all", { host: "", status: "pending" }, source({ provider: "slack", host: "x.test" }), { host: undefined, title: "Slack", state: "pending" }],
    ["the status's service names the host", { service: "https://www.discord.com/api" }, source({}), { host: "discord.com", title: "discord", state: "pending" }],
    ["the connected cell's name first", { status: "connected", connected_asset_name: "Team Slack", label: "Slack" }, source({ label: "x" }), { host: undefined, title: "Team Slack", state: "connected" }],
    ["nothing known", undefined, source({}), { host: undefined, title: "Account", state: "pending" }],
    ["a pending link past its time is expired", { status: "pending", expires_at: "2026-12-17T09:59:00Z" }, source(), { host: undefined, title: "Account", state: "expired" }],
    ["an output time past is expired too", undefined, source({ expires_at: "2026-12-17T09:00:00Z", provider: "mcp" }), { host: undefined, title: "MCP Server", state: "expired" }],
  ])("%s", (_name, status, given, expected) => {
    const view = connectView(status, given, now);
    expect({ host: view.host, title: view.title, state: view.state }).toEqual(expected);
  });

  it("reads only the status fields it knows, with a number for tools", () => {
    expect(readStatus({ status: "connected", tool_count: "3", host: 5, label: "Slack" })).toEqual({ status: "connected", label: "Slack" });
    expect(readStatus([1])).toBeUndefined();
  });
});

describe("connectTarget", () => {
  const base = "https://svc.example";
  it.each<[string, { token?: string; url?: string; fromCall: boolean }, Record<string, unknown>, string, { token: string; link: string; statusBase: string }]>([
    ["a call's bare link resolves on the conversation's base", { fromCall: true }, { token: "tok_12345", url: "/connect/tok_12345" }, base, { token: "tok_12345", link: `${base}/connect/tok_12345`, statusBase: base }],
    ["a call's link on another host falls back to the service page", { fromCall: true }, { token: "tok_12345", url: "//evil.test/connect/tok_12345" }, base, { token: "tok_12345", link: `${base}/connect/tok_12345`, statusBase: base }],
    ["a call's link that is not a connect page falls back too", { fromCall: true }, { token: "a/b", url: `${base}/login` }, base, { token: "a/b", link: `${base}/connect/a%2Fb`, statusBase: base }],
    ["a call without a link gets the service page", { fromCall: true }, { token: "tok_12345" }, base, { token: "tok_12345", link: `${base}/connect/tok_12345`, statusBase: base }],
    ["a Markdown link keeps its address, made absolute", { token: "tok_12345", url: "/connect/tok_12345/", fromCall: false }, {}, base, { token: "tok_12345", link: `${base}/connect/tok_12345/`, statusBase: base }],
    ["without a conversation the link's origin is the status base", { token: "tok_12345", url: "https://other.example/connect/tok_12345", fromCall: false }, {}, "", { token: "tok_12345", link: "https://other.example/connect/tok_12345", statusBase: "https://other.example" }],
  ])("%s", (_name, given, output, conversationBase, target) => {
    expect(connectTarget(given, output, conversationBase, "https://stored.example")).toEqual(target);
  });

  it("a call outside a conversation is checked against the stored service base", () => {
    expect(connectTarget({ fromCall: true }, { token: "tok_12345", url: "https://evil.test/connect/tok_12345" }, "", "https://stored.example")).toEqual({
      token: "tok_12345",
      link: "https://stored.example/connect/tok_12345",
      statusBase: "https://stored.example",
    });
  });
});
