import { beforeEach, describe, expect, it } from "vitest";
import { loginRedirectUrl, takeUrlHandoff } from "./handoff";
import { getServerBase, DEFAULT_SERVER } from "./server";

const here = () => window.location.pathname + window.location.search + window.location.hash;

describe("takeUrlHandoff", () => {
  beforeEach(() => localStorage.clear());

  it("takes the token and removes the hand-back from the address", () => {
    window.history.replaceState({}, "", "/home?token=T&linked=1");
    expect(takeUrlHandoff()).toEqual({ token: "T" });
    expect(here()).toBe("/home");
  });

  it("keeps an address whose only parameter is linked", () => {
    window.history.replaceState({}, "", "/home?linked=1");
    expect(takeUrlHandoff()).toEqual({});
    expect(here()).toBe("/home?linked=1");
  });

  it.each([
    [
      "a server with a token, other parameters and a fragment",
      "/w/s?asset=a&server=http://127.0.0.1:8787/&token=T#x",
      { token: "T" },
      "http://127.0.0.1:8787",
      "/w/s?asset=a#x",
    ],
    ["an https server with a token", "/home?server=https://self.test&token=T", { token: "T" }, "https://self.test", "/home"],
    ["a server without a token", "/home?server=https://evil.test&error=denied", { error: "denied" }, DEFAULT_SERVER, "/home"],
    ["a server with an empty token", "/home?server=https://evil.test&token=", { token: "" }, DEFAULT_SERVER, "/home"],
    ["a javascript: server", "/home?server=javascript:alert(1)&token=T", { token: "T" }, DEFAULT_SERVER, "/home"],
    ["a file: server", "/home?server=file:///etc&token=T", { token: "T" }, DEFAULT_SERVER, "/home"],
    ["a server without a host", "/home?server=https://&token=T", { token: "T" }, DEFAULT_SERVER, "/home"],
  ])("%s", (_name, address, handoff, base, after) => {
    window.history.replaceState({}, "", address);
    expect(takeUrlHandoff()).toEqual(handoff);
    expect(getServerBase()).toBe(base);
    expect(here()).toBe(after);
  });
});

describe("loginRedirectUrl", () => {
  it.each([
    ["/home", undefined, "/login"],
    ["/w/s?asset=a", undefined, "/login?returnTo=%2Fw%2Fs%3Fasset%3Da"],
    ["/home", "denied", "/login?error=denied"],
    ["/w?blueprint=crm-starter", undefined, "/signup?returnTo=%2Fw%3Fblueprint%3Dcrm-starter"],
    ["/w?blueprint=Bad_Id", undefined, "/login?returnTo=%2Fw%3Fblueprint%3DBad_Id"],
  ])("%s with error %s -> %s", (address, error, expected) => {
    window.history.replaceState({}, "", address);
    expect(loginRedirectUrl(error)).toBe(expected);
  });
});
