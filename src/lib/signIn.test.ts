import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { serverName } from "./accounts";
import { DEFAULT_SERVER, setServerBase } from "./server";
import {
  browserSignInUrl,
  devSignIn,
  fetchServerConfig,
  isHttpAddress,
  offersDevSignIn,
  signInOptionsOf,
  signInReturnUrl,
} from "./signIn";

afterEach(() => vi.unstubAllGlobals());

describe("sign-in options of a server's configuration", () => {
  it.each([
    ["google only", { googleSignIn: true, emailSignIn: false, passwordSignIn: false }, ["google"], false, true],
    ["nothing known", {}, [], true, true],
    ["flags must be exactly true", { googleSignIn: "true", githubSignIn: 1, appleWebSignIn: true }, ["apple"], true, true],
    ["password not false keeps e-mail", { emailSignIn: false }, [], true, true],
    ["e-mail wins over password false", { emailSignIn: true, passwordSignIn: false }, [], true, true],
    [
      "all providers in table order, invitation only",
      { githubSignIn: true, microsoftSignIn: true, googleSignIn: true, appleWebSignIn: true, tovrelSignIn: true, openSignUp: false },
      ["tovrel", "apple", "google", "microsoft", "github"],
      true,
      false,
    ],
  ])("%s", (_name, config, offered, byEmail, openSignUp) => {
    const options = signInOptionsOf(config);
    expect(options.offered.map((provider) => provider.id)).toEqual(offered);
    expect(options.byEmail).toBe(byEmail);
    expect(options.openSignUp).toBe(openSignUp);
  });
});

describe("server addresses", () => {
  it.each([
    ["http://127.0.0.1:8787/", true, true],
    ["http://localhost", true, true],
    ["https://localhost:3000", true, true],
    ["https://tovrel.example", true, false],
    ["http://127.0.0.1:8787//", true, false],
    ["http://localhost.evil.test", true, false],
    ["HTTPS://Example.test/base", true, false],
    ["javascript:alert(1)", false, false],
    ["file:///etc/passwd", false, false],
    ["data:text/html,hi", false, false],
    ["127.0.0.1:8787", false, false],
    ["http://", false, false],
    ["http://exa mple.test", false, false],
    ["", false, false],
  ])("%s: usable %s, developer sign-in %s", (text, usable, dev) => {
    expect(isHttpAddress(text)).toBe(usable);
    expect(offersDevSignIn(text)).toBe(dev);
  });

  it("names the cloud, another server by host and port, and a text that is no address by itself", () => {
    expect(serverName(DEFAULT_SERVER)).toBe("Tovrel Cloud");
    expect(serverName("http://127.0.0.1:8787")).toBe("127.0.0.1:8787");
    expect(serverName("not an address")).toBe("not an address");
  });
});

describe("browser sign-in addresses", () => {
  beforeEach(() => localStorage.clear());

  it("keeps only a valid blueprint id, and a setup token only beside it", () => {
    expect(signInReturnUrl("http://svc.test/w/s?asset=a&blueprint=crm-starter&setup=abc_1#frag")).toBe(
      "http://svc.test/w/s?blueprint=crm-starter&setup=abc_1",
    );
    expect(signInReturnUrl("http://svc.test/w/s?setup=abc&job=j")).toBe("http://svc.test/w/s");
    expect(signInReturnUrl("http://svc.test/?blueprint=Bad_Id&setup=abc")).toBe("http://svc.test/");
  });

  it("sends e-mail sign-in on the same origin back to the path and query", () => {
    setServerBase(window.location.origin);
    window.history.replaceState({}, "", "/acme/launch?asset=a&blueprint=crm#x");
    expect(browserSignInUrl("email")).toBe(`${window.location.origin}/login?returnTo=%2Facme%2Flaunch%3Fblueprint%3Dcrm`);
  });

  it("gives e-mail sign-in from another origin an empty query, and providers the whole return address", () => {
    setServerBase("https://svc.test/");
    window.history.replaceState({}, "", "/acme?asset=a");
    const here = `${window.location.origin}/acme`;
    expect(browserSignInUrl("email")).toBe("https://svc.test/login?");
    expect(browserSignInUrl("github")).toBe(`https://svc.test/auth/github?client=web&returnTo=${encodeURIComponent(here)}`);
    expect(browserSignInUrl("google")).toBe(
      `https://svc.test/auth/google/signin?client=web&returnTo=${encodeURIComponent(here)}`,
    );
  });
});

describe("requests made before sign-in", () => {
  it("reads the configuration without a token, and anything that fails as {}", async () => {
    const answers: Record<string, () => Response> = {
      "http://a.test/api/config": () => new Response('{"googleSignIn":true}'),
      "http://b.test/api/config": () => new Response('{"googleSignIn":true}', { status: 500 }),
      "http://c.test/api/config": () => new Response("<html>"),
      "http://d.test/api/config": () => new Response("[1]"),
    };
    const fetch = vi.fn((url: string) => {
      const answer = answers[url];
      return answer ? Promise.resolve(answer()) : Promise.reject(new TypeError("Failed to fetch"));
    });
    vi.stubGlobal("fetch", fetch);
    expect(await fetchServerConfig("http://a.test/")).toEqual({ googleSignIn: true });
    for (const server of ["http://b.test", "http://c.test", "http://d.test", "http://e.test"]) {
      expect(await fetchServerConfig(server)).toEqual({});
    }
    expect(await fetchServerConfig("javascript:alert(1)")).toEqual({});
    expect(fetch).toHaveBeenCalledTimes(5);
    expect(fetch.mock.calls[0]).toEqual(["http://a.test/api/config"]);
  });

  it.each([
    ["a token", new Response('{"token":"dev_1"}'), { token: "dev_1" }],
    ["the service's error", new Response('{"error":"developer sign-in is for this machine only"}', { status: 403 }), { error: "developer sign-in is for this machine only" }],
    ["the status when the body is not JSON", new Response("<html>", { status: 502 }), { error: "502" }],
    ["the status when the body has no error", new Response("{}", { status: 404 }), { error: "404" }],
  ])("developer sign-in answers %s", async (_name, response, outcome) => {
    const fetch = vi.fn(() => Promise.resolve(response));
    vi.stubGlobal("fetch", fetch);
    const result = await devSignIn("http://127.0.0.1:8787/").then(
      (token) => ({ token }),
      (error: Error) => ({ error: error.message }),
    );
    expect(result).toEqual(outcome);
    expect(fetch).toHaveBeenCalledWith("http://127.0.0.1:8787/dev/login", { method: "POST" });
  });
});
