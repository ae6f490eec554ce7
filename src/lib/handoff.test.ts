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

  it("takes a server that comes with a token, keeping other parameters and the fragment", () => {
    window.history.replaceState({}, "", "/w/s?asset=a&server=http://127.0.0.1:8787/&token=T#x");
    expect(takeUrlHandoff()).toEqual({ token: "T" });
    expect(getServerBase()).toBe("http://127.0.0.1:8787");
    expect(here()).toBe("/w/s?asset=a#x");
  });

  it("ignores a server that comes without a token", () => {
    window.history.replaceState({}, "", "/home?server=https://evil.test&error=denied");
    expect(takeUrlHandoff()).toEqual({ error: "denied" });
    expect(getServerBase()).toBe(DEFAULT_SERVER);
    expect(here()).toBe("/home");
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
