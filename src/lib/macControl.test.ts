import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { registerMacControl } from "./macControl";
import { setServerBase, setSessionToken } from "./server";
import { fakeHostBridge, hostRefusal, jsonResponse } from "./testSupport";

const WORLD = { id: "w1", name: "Acme", slug: "acme" };

function onPlatform(platform: string) {
  vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
}

const host = (answers: Parameters<typeof fakeHostBridge>[0]) => fakeHostBridge(answers).invoke;

describe("registerMacControl", () => {
  beforeEach(() => {
    localStorage.clear();
    setServerBase("http://svc.test");
    setSessionToken("tok");
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
    delete window.__TOVREL_HOST__;
  });

  it("stops early outside the host, off a Mac, and without a token, calling nothing", async () => {
    onPlatform("MacIntel");
    expect(await registerMacControl()).toMatchObject({ kind: "skipped" });
    const invoke = host({});
    onPlatform("Win32");
    expect(await registerMacControl()).toEqual({ kind: "skipped", reason: "not a Mac" });
    onPlatform("MacIntel");
    localStorage.removeItem("tovrel.token");
    expect(await registerMacControl()).toEqual({ kind: "skipped", reason: "no auth token" });
    expect(invoke).not.toHaveBeenCalled();
  });

  it("keeps a channel that already has a target", async () => {
    onPlatform("MacIntel");
    const fetchSpy = vi.fn();
    vi.stubGlobal("fetch", fetchSpy);
    host({ control_status: () => ({ configured: true, server_url: "http://svc.test", target_asset_id: "ast_1" }) });
    expect(await registerMacControl()).toEqual({ kind: "already-configured", assetId: "ast_1" });
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("makes a workstation cell in the first world and connects the host to it", async () => {
    onPlatform("MacIntel");
    const requests: { url: string; body: unknown }[] = [];
    vi.stubGlobal("fetch", (url: string, init: RequestInit = {}) => {
      requests.push({ url, body: typeof init.body === "string" ? (JSON.parse(init.body) as unknown) : null });
      return Promise.resolve(
        url.endsWith("/api/worlds") ? jsonResponse([WORLD, { ...WORLD, id: "w2" }]) : jsonResponse({ id: "ast_9" }),
      );
    });
    const invoke = host({ control_status: () => ({ configured: false, server_url: null, target_asset_id: null }), control_connect: () => null });
    expect(await registerMacControl()).toEqual({ kind: "registered", assetId: "ast_9", sceneId: "w1", sceneName: "Acme" });
    expect(requests[1].url).toBe("http://svc.test/api/scenes/w1/assets");
    expect(requests[1].body).toMatchObject({ type: "macos/workstation" });
    expect((requests[1].body as { externalId: string }).externalId).toMatch(/^mac-[0-9a-z]+-[0-9a-z]+$/);
    expect(invoke).toHaveBeenLastCalledWith("control_connect", {
      serverUrl: "http://svc.test",
      userToken: "tok",
      targetAssetId: "ast_9",
      heartbeatFields: null,
    });
  });

  it("names the failing step", async () => {
    onPlatform("MacIntel");
    const unconfigured = () => ({ configured: false, server_url: null, target_asset_id: null });
    const cases: [string, () => void, unknown][] = [
      ["control_status", () => host({ control_status: () => hostRefusal("no channel") }), { kind: "error", message: "control_status: no channel" }],
      [
        "listRoots",
        () => {
          host({ control_status: unconfigured });
          vi.stubGlobal("fetch", () => Promise.resolve(jsonResponse({ error: "down" }, { status: 503 })));
        },
        { kind: "error", message: "listRoots: down" },
      ],
      [
        "no world",
        () => {
          host({ control_status: unconfigured });
          vi.stubGlobal("fetch", () => Promise.resolve(jsonResponse([])));
        },
        { kind: "skipped", reason: "no scenes yet — create a world first" },
      ],
      [
        "control_connect",
        () => {
          host({ control_status: unconfigured, control_connect: () => hostRefusal("bad url") });
          vi.stubGlobal("fetch", (url: string) =>
            Promise.resolve(url.endsWith("/api/worlds") ? jsonResponse([WORLD]) : jsonResponse({ id: "ast_2" })),
          );
        },
        { kind: "error", message: "control_connect: bad url" },
      ],
    ];
    for (const [name, arrange, want] of cases) {
      arrange();
      expect(await registerMacControl(), name).toEqual(want);
    }
  });
});
