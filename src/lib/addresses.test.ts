import { afterEach, beforeEach, describe, expect, it, vi, type Mock } from "vitest";
import {
  addressReference,
  anchorHashFor,
  clearAnchorHash,
  fallbackSlugs,
  isItemAddress,
  openAddressOnLoad,
  openAppLink,
  setSharePageContext,
} from "./addresses";
import { clearSessionToken, setServerBase, setSessionToken } from "./server";
import { jsonResponse } from "./testSupport";

describe("isItemAddress", () => {
  it.each([
    ["/ast_abc", true],
    ["/scn_A1/", true],
    ["/w/s:notes", true],
    ["/w:notes", true],
    ["/w/s@team/x:notes", true],
    ["/w/x_y", true],
    ["/w/s/plan", true],
    ["/w%2Fs%3Anotes", true],
    ["/w/s", false],
    ["/w", false],
    ["/", false],
    ["/api/x_y", false],
    ["/share/x_y", false],
    ["/w/v1/x_y", false],
    ["/w/s/oauth", false],
    ["/w/s/Plan", false],
    ["/w/plan", false],
    ["/%E0%A4%A", false],
  ])("%s -> %s", (path, expected) => {
    expect(isItemAddress(path)).toBe(expected);
  });

  it("builds the reference and the fallback slugs from the decoded path", () => {
    expect(addressReference("//w/s%3Anotes", "?x=1")).toBe("w/s:notes?x=1");
    expect(fallbackSlugs("/w/s:notes")).toEqual({ worldSlug: "w", sceneSlug: "s" });
    expect(fallbackSlugs("/w@team/x:notes")).toEqual({ worldSlug: "w", sceneSlug: null });
    expect(fallbackSlugs("/w/Bad_Slug")).toEqual({ worldSlug: "w", sceneSlug: null });
    expect(fallbackSlugs("/ast_abc")).toEqual({ worldSlug: null, sceneSlug: null });
  });
});

describe("resolving addresses", () => {
  let fetchMock: Mock<typeof fetch>;
  let openMock: ReturnType<typeof vi.fn>;
  const here = () => window.location.pathname + window.location.search + window.location.hash;

  beforeEach(() => {
    localStorage.clear();
    setServerBase("http://svc.test");
    setSessionToken("T");
    fetchMock = vi.fn<typeof fetch>();
    openMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    vi.stubGlobal("open", openMock);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    setSharePageContext(null);
  });

  it("opens an item address on load in place, keeping the fragment for the cell", async () => {
    window.history.replaceState({}, "", "/w/s:notes?x=1#sec");
    fetchMock.mockResolvedValue(jsonResponse({ asset_id: "ast_1", world_slug: "w", scene_slug: "s" }));
    await openAddressOnLoad();
    expect(fetchMock.mock.calls[0][0]).toBe("http://svc.test/api/address?ref=w%2Fs%3Anotes%3Fx%3D1");
    expect(here()).toBe("/w/s?x=1&asset=ast_1#sec");
    expect(anchorHashFor("ast_1")).toBe("#sec");
    expect(anchorHashFor("ast_2")).toBe("");
    clearAnchorHash("ast_1");
    expect(here()).toBe("/w/s?x=1&asset=ast_1#sec");
    clearAnchorHash("ast_2");
    expect(here()).toBe("/w/s?x=1&asset=ast_1");
  });

  it("shows the path's own scene when the address cannot be resolved on load", async () => {
    window.history.replaceState({}, "", "/w/s:gone?asset=old#x");
    fetchMock.mockResolvedValue(new Response('{"error":"not found"}', { status: 404 }));
    await openAddressOnLoad();
    expect(here()).toBe("/w/s");
  });

  it("leaves a plain scene path alone on load", async () => {
    window.history.replaceState({}, "", "/w/s");
    await openAddressOnLoad();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("opens other links in a new window, only when they are web or mail addresses", async () => {
    window.history.replaceState({}, "", "/w/s");
    await openAppLink("https://example.test/page");
    expect(openMock).toHaveBeenCalledWith("https://example.test/page", "_blank", "noopener");
    await openAppLink("javascript:alert(1)");
    expect(openMock).toHaveBeenCalledTimes(1);
  });

  it("opens an unresolvable in-app link in a new window, and without a token asks nothing", async () => {
    window.history.replaceState({}, "", "/w/s");
    fetchMock.mockRejectedValue(new TypeError("offline"));
    await openAppLink("/w/s:notes");
    expect(openMock).toHaveBeenCalledWith("http://localhost:3000/w/s:notes", "_blank", "noopener");
    clearSessionToken();
    await openAppLink("/w/s:other");
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(openMock).toHaveBeenCalledTimes(2);
  });

  it("on a share page asks the share's own address service without the session token", async () => {
    window.history.replaceState({}, "", "/share/scene/scn_1/tok?preview=1");
    const open = vi.fn();
    setSharePageContext({ sceneId: "scn_1", token: "t/k", open });
    fetchMock.mockResolvedValue(jsonResponse({ asset_id: "ast_9", world_slug: "w", scene_slug: "s" }));
    await openAppLink("/w/s:notes#part");
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("http://svc.test/api/share/scene/scn_1/t%2Fk/address?ref=w%2Fs%3Anotes");
    expect(new Headers(init?.headers).has("Authorization")).toBe(false);
    expect(open).toHaveBeenCalledWith("ast_9");
    expect(here()).toBe("/share/scene/scn_1/tok?preview=1#part");
  });
});
