import { beforeEach, describe, expect, it, vi } from "vitest";
import { loginRedirectUrl, noteSignInStarted, takeUrlHandoff } from "./handoff";
import { getServerBase, DEFAULT_SERVER, setServerBase } from "./server";

const here = () => window.location.pathname + window.location.search + window.location.hash;

describe("takeUrlHandoff", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });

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
  ])("%s, after this client started a sign-in", (_name, address, handoff, base, after) => {
    noteSignInStarted();
    window.history.replaceState({}, "", address);
    expect(takeUrlHandoff(() => false)).toEqual(handoff);
    expect(getServerBase()).toBe(base);
    expect(here()).toBe(after);
  });
});

describe("a hand-back this client did not start", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
    setServerBase("https://mine.test");
  });

  it.each([
    ["another server, refused: neither server nor token is kept", "/home?token=T&server=https://evil.test/", false, {}, "https://mine.test", ["https://evil.test"]],
    ["another server, agreed to", "/home?token=T&server=https://evil.test", true, { token: "T" }, "https://evil.test", ["https://evil.test"]],
    ["the stored server is not asked about", "/home?token=T&server=https://mine.test/", false, { token: "T" }, "https://mine.test", []],
    ["a token alone is not asked about", "/home?token=T", false, { token: "T" }, "https://mine.test", []],
    ["a server that is no web address is not asked about", "/home?token=T&server=javascript:x", false, { token: "T" }, "https://mine.test", []],
  ])("%s", (_name, address, agree, handoff, base, asked) => {
    const confirm = vi.fn(() => agree);
    window.history.replaceState({}, "", address);
    expect(takeUrlHandoff(confirm)).toEqual(handoff);
    expect(getServerBase()).toBe(base);
    expect(confirm.mock.calls).toEqual(asked.map((server) => [server]));
    expect(here()).toBe("/home");
  });

  it("a started sign-in covers one hand-back only", () => {
    noteSignInStarted();
    window.history.replaceState({}, "", "/home?token=A&server=https://other.test");
    expect(takeUrlHandoff(() => false)).toEqual({ token: "A" });
    window.history.replaceState({}, "", "/home?token=B&server=https://evil.test");
    expect(takeUrlHandoff(() => false)).toEqual({});
    expect(getServerBase()).toBe("https://other.test");
  });

  it("asks the plain question with the server's name, through the browser's own dialog", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    window.history.replaceState({}, "", "/home?token=T&server=https://evil.test");
    expect(takeUrlHandoff()).toEqual({});
    expect(confirm.mock.calls[0]?.[0]).toMatch(/^Sign in to https:\/\/evil\.test\?/);
    confirm.mockRestore();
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
