import { createElement } from "react";
import { describe, expect, it } from "vitest";
import { connectLink, connectLinkText, isConnectTool } from "./connectLink";

describe("connectLink", () => {
  const base = "https://svc.example";
  it.each<[string, string, { token: string; url: string } | undefined]>([
    ["a bare path", " /connect/abcd_1234/ ", { token: "abcd_1234", url: "/connect/abcd_1234/" }],
    ["a token shorter than 8 is not one", "/connect/abc", undefined],
    ["a token with other characters is not one", "/connect/abcd.1234", undefined],
    ["more path after the token is not one", "/connect/abcd1234/x", undefined],
    ["an absolute link on the service's origin", "https://svc.example/connect/abcd1234?x=1", { token: "abcd1234", url: "https://svc.example/connect/abcd1234?x=1" }],
    ["an absolute link elsewhere is refused", "https://evil.example/connect/abcd1234", undefined],
    ["another port of the same host is elsewhere", "https://svc.example:8443/connect/abcd1234", undefined],
    ["a serverUrl parameter is refused", "https://svc.example/connect/abcd1234?serverUrl=x", undefined],
    ["an ordinary page is none", "https://svc.example/account", undefined],
  ])("%s", (_name, href, expected) => {
    expect(connectLink(href, base)).toEqual(expected);
  });

  it("without the service's address only bare paths count", () => {
    expect(connectLink("https://svc.example/connect/abcd1234")).toBeUndefined();
    expect(connectLink("/connect/abcd1234")).toEqual({ token: "abcd1234", url: "/connect/abcd1234" });
  });
});

describe("connectLinkText", () => {
  it.each<[string, unknown, string | undefined]>([
    ["connect to and a provider", "Connect to Slack", "Slack"],
    ["connect and a provider, any case", ["CONNECT ", "GitHub"], "GitHub"],
    ["a word that only begins with connect stays", "Connection settings", "Connection settings"],
    ["connect alone stays", "Connect", "Connect"],
    ["numbers count", ["Account ", 2], "Account 2"],
    ["an address is none", "https://svc.example/connect/abcd1234", undefined],
    ["a connect path is none", "/connect/abcd1234", undefined],
    ["empty is none", " ", undefined],
    ["elements are not texts", [createElement("strong", null, "Bold")], undefined],
  ])("%s", (_name, children, expected) => {
    expect(connectLinkText(children as never)).toBe(expected);
  });
});

it("isConnectTool needs the name and both texts", () => {
  expect(isConnectTool({ name: "tovrel_connect", output: { token: "t", url: "/connect/t" } })).toBe(true);
  expect(isConnectTool({ name: "tovrel_connect", output: { token: "t" } })).toBe(false);
  expect(isConnectTool({ name: "other", output: { token: "t", url: "u" } })).toBe(false);
  expect(isConnectTool({ name: "tovrel_connect", output: null })).toBe(false);
});
