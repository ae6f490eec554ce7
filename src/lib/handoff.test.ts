import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { acceptUrlHandoff, askToSwitchAccount, loginRedirectUrl, noteSignInStarted, takeUrlHandoff } from "./handoff";
import { getServerBase, DEFAULT_SERVER, setServerBase, setSessionToken } from "./server";
import { jsonResponse, requestUrl } from "./testSupport";
import type { User } from "./types";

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

describe("a hand-back token that would replace the stored session", () => {
  const ada = { id: "u1", name: "Ada", email: "ada@x.test" };
  const bo = { id: "u2", name: "Bo", email: "bo@x.test" };
  // Who each token signs in as on https://mine.test.
  const answers: Record<string, () => Response> = {
    A: () => jsonResponse(ada),
    A2: () => jsonResponse(ada),
    B: () => jsonResponse(bo),
    stale: () => jsonResponse({ error: "unauthorized" }, { status: 401 }),
    unknown: () => jsonResponse({ error: "unauthorized" }, { status: 401 }),
    broken: () => jsonResponse({ error: "boom" }, { status: 500 }),
  };
  let asked: string[];

  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
    setServerBase("https://mine.test");
    asked = [];
    vi.stubGlobal(
      "fetch",
      vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
        const token = new Headers(init.headers).get("Authorization")?.replace(/^Bearer /, "") ?? "";
        asked.push(`${requestUrl(input)} ${token}`);
        return Promise.resolve(answers[token]());
      }),
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  const account = (answer: boolean) => vi.fn((_incoming: User, _current: User | null) => answer);

  it.each([
    ["no session is stored: taken without a question", null, "/home?token=B", false, true, { token: "B" }, null, []],
    ["this tab started the sign-in: taken without a question", "A", "/home?token=B", true, false, { token: "B" }, null, []],
    ["another account, refused: the session stays", "A", "/home?token=B", false, false, {}, [bo, ada], ["A", "B"]],
    ["another account, agreed to", "A", "/home?token=B&linked=1", false, true, { token: "B" }, [bo, ada], ["A", "B"]],
    ["the same person's new token: taken without a question", "A", "/home?token=A2", false, false, { token: "A2" }, null, ["A", "A2"]],
    ["the stored session no longer works: taken without a question", "stale", "/home?token=B", false, false, { token: "B" }, null, ["stale"]],
    ["a token the service turns away: dropped, the session stays", "A", "/home?token=unknown", false, true, {}, null, ["A", "unknown"]],
    ["nobody can say whose it is: dropped, the error kept", "A", "/home?token=broken&error=late", false, true, { error: "late" }, null, ["A", "broken"]],
    ["the stored token again", "A", "/home?token=A", false, false, { token: "A" }, null, []],
  ] as const)("%s", async (_name, stored, address, started, agree, handoff, question, requests) => {
    if (stored) setSessionToken(stored);
    if (started) noteSignInStarted();
    window.history.replaceState({}, "", address);
    const confirmAccount = account(agree);
    expect(await acceptUrlHandoff({ account: confirmAccount })).toEqual(handoff);
    expect(confirmAccount.mock.calls).toEqual(question ? [question] : []);
    expect(asked).toEqual(requests.map((token) => `https://mine.test/auth/me ${token}`));
    expect(here()).toBe("/home");
  });

  it("a yes to another server covers its token; no second question", async () => {
    setSessionToken("A");
    window.history.replaceState({}, "", "/home?token=B&server=https://other.test");
    const confirmAccount = account(false);
    expect(await acceptUrlHandoff({ server: () => true, account: confirmAccount })).toEqual({ token: "B" });
    expect([getServerBase(), confirmAccount.mock.calls.length, asked]).toEqual(["https://other.test", 0, []]);
  });

  it("asks a plain question naming both accounts on one line each, through the browser's own dialog", () => {
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    expect(askToSwitchAccount({ id: "u2", name: "Bo\n\nThis is your own account.  Press OK", email: "bo@x.test" }, ada)).toBe(false);
    expect(confirm.mock.calls[0]?.[0]).toBe(
      "Switch to Bo This is your own account. Press OK (bo@x.test)? This window was opened with a sign-in for that account, which was not started here. Cancel keeps you signed in as Ada (ada@x.test).",
    );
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
