import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  accountPageUrl,
  addAccount,
  blueprintAttempt,
  listAccounts,
  normalizeServerAddress,
  readAccounts,
  switchAccount,
  writeAccounts,
  type Account,
} from "./accounts";
import { openLocation } from "./navigation";
import { DEFAULT_SERVER, getServerBase, getSessionToken, setServerBase, setSessionToken } from "./server";
import { jsonResponse } from "./testSupport";

vi.mock("./navigation", () => ({ openLocation: vi.fn(), replaceLocation: vi.fn() }));

const ana: Account = { server: "https://acme.example", userId: "u1", name: "Ana", email: "ana@acme.example", token: "t1" };
const cloudEntry: Account = { server: DEFAULT_SERVER, userId: "u2", name: "Bo", email: "bo@x", token: "t2" };

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  vi.mocked(openLocation).mockClear();
});
afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__TOVREL_HOST__;
});

describe("the account list", () => {
  it("reads anything but a list of entries with a text server as empty or skipped", () => {
    const stored: [string, Account[]][] = [
      ["not json", []],
      ['{"server":"x"}', []],
      [JSON.stringify([ana, { server: 3 }, null, "x"]), [ana]],
    ];
    for (const [text, want] of stored) {
      localStorage.setItem("tovrel.accounts", text);
      expect(readAccounts(), text).toEqual(want);
    }
  });

  it("offers the cloud as a placeholder, or hides it unless it is the current server", () => {
    writeAccounts([ana]);
    expect(listAccounts(true)).toEqual([ana, { server: DEFAULT_SERVER, userId: "", name: "Tovrel Cloud", email: "" }]);
    writeAccounts([ana, cloudEntry]);
    expect(listAccounts(true)).toEqual([ana, cloudEntry]);
    setServerBase("https://acme.example");
    expect(listAccounts(false)).toEqual([ana]);
    setServerBase(DEFAULT_SERVER);
    expect(listAccounts(false)).toEqual([ana, cloudEntry]);
  });

  it("switches within the page's server by storing the entry's session and loading '/'", () => {
    setServerBase(window.location.origin);
    setSessionToken("old");
    switchAccount({ ...ana, server: window.location.origin, token: undefined });
    expect(getSessionToken()).toBeNull();
    expect(openLocation).toHaveBeenLastCalledWith("/");
    switchAccount({ ...ana, server: window.location.origin });
    expect(getSessionToken()).toBe("t1");
  });

  it("sends a browser to another server's own client, but switches in place inside the host", () => {
    setServerBase(window.location.origin);
    switchAccount(ana);
    expect(openLocation).toHaveBeenLastCalledWith("https://acme.example/");
    expect(getServerBase()).toBe(window.location.origin);
    window.__TOVREL_HOST__ = { invoke: () => Promise.resolve(null) };
    switchAccount(ana);
    expect(getServerBase()).toBe("https://acme.example");
    expect(openLocation).toHaveBeenLastCalledWith("/");
  });
});

describe("adding an account", () => {
  it("normalises a typed server address", () => {
    const cases: [string, string][] = [
      ["  acme.example//  ", "https://acme.example"],
      ["HTTP://box:8080/", "HTTP://box:8080"],
      ["https://acme.example/tovrel/", "https://acme.example/tovrel"],
    ];
    for (const [text, want] of cases) expect(normalizeServerAddress(text), text).toBe(want);
    expect(() => normalizeServerAddress(" / ")).toThrow("Enter a server's address");
  });

  it("keeps one placeholder for a server that answers, also when added twice", async () => {
    const fetchSpy = vi.fn(() => Promise.resolve(jsonResponse({ status: "ok" })));
    vi.stubGlobal("fetch", fetchSpy);
    window.__TOVREL_HOST__ = { invoke: () => Promise.resolve(null) };
    setSessionToken("kept-in-list");
    await addAccount("acme.example/");
    await addAccount("acme.example");
    expect(fetchSpy).toHaveBeenCalledWith("https://acme.example/health", expect.anything());
    expect(readAccounts()).toEqual([{ server: "https://acme.example", userId: "", name: "acme.example", email: "" }]);
    expect(getServerBase()).toBe("https://acme.example");
    expect(getSessionToken()).toBeNull();
    expect(openLocation).toHaveBeenLastCalledWith("/");
  });

  it("refuses a server that does not answer as one, storing nothing", async () => {
    const answers: [string, () => Promise<Response>][] = [
      ["another status", () => Promise.resolve(jsonResponse({ status: "ok" }, { status: 502 }))],
      ["not ok", () => Promise.resolve(jsonResponse({ status: "starting" }))],
      ["not JSON", () => Promise.resolve(new Response("<html>"))],
      ["network", () => Promise.reject(new TypeError("failed to fetch"))],
    ];
    for (const [name, answer] of answers) {
      vi.stubGlobal("fetch", answer);
      await expect(addAccount("box:8080"), name).rejects.toThrow("No Tovrel server answers at box:8080");
    }
    await expect(addAccount("", null)).rejects.toThrow("Enter a server's address");
    expect(readAccounts()).toEqual([]);
    expect(openLocation).not.toHaveBeenCalled();
  });

  it("in a browser opens the new server's sign-in page", async () => {
    vi.stubGlobal("fetch", () => Promise.resolve(jsonResponse({ status: "ok" })));
    await addAccount("acme.example");
    expect(openLocation).toHaveBeenLastCalledWith("https://acme.example/login");
    await addAccount(window.location.origin);
    expect(openLocation).toHaveBeenLastCalledWith("/login");
  });
});

describe("accountPageUrl", () => {
  it("embeds the page, keeps the address's parameters, and gives the token only to another origin", () => {
    setSessionToken("s3cret");
    setServerBase("https://acme.example/");
    expect(accountPageUrl("1")).toBe("https://acme.example/account?embed=1&token=s3cret");
    expect(accountPageUrl("?tab=billing&token=evil&embed=0#plan")).toBe(
      "https://acme.example/account?tab=billing&embed=1&token=s3cret#plan",
    );
    setServerBase(window.location.origin);
    expect(accountPageUrl("")).toBe(`${window.location.origin}/account?embed=1`);
  });
});

describe("blueprintAttempt", () => {
  it("keeps one request id per user and blueprint until cleared", () => {
    const first = blueprintAttempt("u1", "crm");
    expect(first.requestId).toMatch(/^[a-f0-9-]{36}$/);
    expect(blueprintAttempt("u1", "crm").requestId).toBe(first.requestId);
    expect(blueprintAttempt("u2", "crm").requestId).not.toBe(first.requestId);
    sessionStorage.setItem("tovrel.blueprint-attempt:u1:crm", "not-a-uuid");
    expect(blueprintAttempt("u1", "crm").requestId).not.toBe("not-a-uuid");
    first.clear();
    expect(sessionStorage.getItem("tovrel.blueprint-attempt:u1:crm")).toBeNull();
  });
});
