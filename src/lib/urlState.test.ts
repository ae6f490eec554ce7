import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import {
  navigateTo,
  navigationTarget,
  pushQueryParam,
  replaceQueryParam,
  replaceSceneSlug,
  setPathSlugs,
  slugMatches,
  useQueryParam,
  usePathSlugs,
  URL_CHANGE_EVENT,
} from "./urlState";

const here = () => window.location.pathname + window.location.search + window.location.hash;

describe("the pair rule", () => {
  it.each([
    ["scene to scene drops job and asset", "/w/s1?asset=a&job=j&x=1", { worldSlug: "w", sceneSlug: "s2" }, "/w/s2?x=1"],
    ["world page to scene keeps them", "/w?job=j", { worldSlug: "w", sceneSlug: "s1" }, "/w/s1?job=j"],
    ["scene back to world page drops them", "/w/s1?asset=a", { worldSlug: "w" }, "/w"],
    ["same scene keeps them", "/w/s1?asset=a#h", { worldSlug: "w", sceneSlug: "s1" }, "/w/s1?asset=a#h"],
    ["no slugs give the root", "/w?x=1", {}, "/?x=1"],
    ["params set and removed after the rule", "/w/s1?asset=a&x=1", { worldSlug: "w", sceneSlug: "s2", setParams: { asset: "b", x: "" } }, "/w/s2?asset=b"],
    ["an empty hash clears the fragment", "/w/s1#top", { worldSlug: "w", sceneSlug: "s1", hash: "" }, "/w/s1"],
    ["a hash without # gets one", "/w/s1", { worldSlug: "w", sceneSlug: "s1", hash: "part" }, "/w/s1#part"],
  ])("%s", (_name, from, nav, to) => {
    const url = new URL(from, "http://x.test");
    expect(navigationTarget(url, nav)).toBe(to);
  });
});

describe("address changes", () => {
  let events: number;
  const count = () => events++;
  beforeEach(() => {
    window.history.replaceState({}, "", "/w/s1?asset=a&job=j#frag");
    events = 0;
    window.addEventListener(URL_CHANGE_EVENT, count);
  });
  afterEach(() => window.removeEventListener(URL_CHANGE_EVENT, count));

  it("pushes or replaces and announces every change", () => {
    const length = window.history.length;
    setPathSlugs("w", "s2");
    expect(here()).toBe("/w/s2#frag");
    expect(window.history.length).toBe(length + 1);
    setPathSlugs("w", "s3", { replace: true });
    expect(window.history.length).toBe(length + 1);
    pushQueryParam("v", "1");
    replaceQueryParam("v", null);
    navigateTo({ worldSlug: "x", setParams: { q: "a b" } });
    expect(here()).toBe("/x?q=a+b#frag");
    expect(events).toBe(5);
  });

  it("replaces only the scene slug, keeping the rest and the state", () => {
    window.history.replaceState({ keep: 1 }, "", "/w/old/extra?x=1#h");
    replaceSceneSlug("new");
    expect(here()).toBe("/w/new/extra?x=1#h");
    expect(window.history.state).toEqual({ keep: 1 });
    replaceSceneSlug("new");
    window.history.replaceState({}, "", "/w");
    replaceSceneSlug("new");
    expect(here()).toBe("/w");
    expect(events).toBe(1);
  });

  it("hooks follow pushes and the browser's back button", () => {
    const param = renderHook(() => useQueryParam("asset"));
    const slugs = renderHook(() => usePathSlugs());
    expect(param.result.current[0]).toBe("a");
    act(() => param.result.current[1]("b"));
    expect(param.result.current[0]).toBe("b");
    act(() => setPathSlugs("w", "s9"));
    expect(slugs.result.current).toEqual({ worldSlug: "w", sceneSlug: "s9" });
    act(() => {
      window.history.replaceState({}, "", "/other");
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    expect(slugs.result.current).toEqual({ worldSlug: "other", sceneSlug: null });
    expect(param.result.current[0]).toBeNull();
  });
});

it("matches a scene by its slug or a former one", () => {
  const scene = { slug: "plan", former_slugs: ["old-plan"] };
  expect(slugMatches(scene, "plan")).toBe(true);
  expect(slugMatches(scene, "old-plan")).toBe(true);
  expect(slugMatches(scene, "other")).toBe(false);
  expect(slugMatches({ slug: "" }, "")).toBe(false);
  expect(slugMatches({}, null)).toBe(false);
  vi.restoreAllMocks();
});
