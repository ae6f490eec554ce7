import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { jsonResponse, scriptedFetch } from "../lib/testSupport";
import type { Timeline } from "./timeline";
import { cacheTimeline, clearTimelineCache, timelineCacheKey, timelineUrl, useTimeline, type TimelineQuery } from "./useTimeline";

const base: TimelineQuery = { serverBaseUrl: "http://svc", authToken: "tok", sceneId: "w1" };
const page = (id: string, over: Partial<Timeline> = {}): Timeline => ({
  from: "2026-12-04",
  to: "2026-12-17",
  entries: [{ id, day: "2026-12-17", at: "2026-12-17T10:00:00Z", lane: "news", who: { personId: "p", name: "P", via: "hand" } }],
  people: [],
  quiet: [],
  ...over,
});

let net: ReturnType<typeof scriptedFetch>;
async function answer(call: number, response: Response): Promise<void> {
  await act(async () => {
    net.calls[call].resolve(response);
    await Promise.resolve();
  });
}
beforeEach(() => {
  clearTimelineCache();
  net = scriptedFetch();
  vi.stubGlobal("fetch", net.fetch);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("timelineUrl", () => {
  it("puts the query in its fixed order with one person parameter each", () => {
    const url = new URL(timelineUrl({ ...base, cellId: "c 1", people: ["p1", "p2"] }, "cur"));
    expect([...url.searchParams.keys()]).toEqual(["scene", "days", "tz", "cell", "before", "person", "person"]);
    expect(url.searchParams.getAll("person")).toEqual(["p1", "p2"]);
    expect(url.searchParams.get("days")).toBe("14");
    expect(url.searchParams.get("cell")).toBe("c 1");
  });

  it("keys the cache by account, so another token never finds it", () => {
    expect(timelineCacheKey(base)).not.toBe(timelineCacheKey({ ...base, authToken: "other" }));
  });
});

describe("useTimeline", () => {
  it("sends the bearer and shows only the answer of the newest request", async () => {
    const { result, rerender } = renderHook((query: TimelineQuery) => useTimeline(query), { initialProps: base });
    rerender({ ...base, sceneId: "w2" });
    expect(net.calls).toHaveLength(2);
    expect((net.calls[0].init.headers as Record<string, string>).Authorization).toBe("Bearer tok");
    await answer(1, jsonResponse(page("second")));
    await answer(0, jsonResponse(page("first")));
    expect(result.current.timeline?.entries[0].id).toBe("second");
    expect(result.current.loading).toBe(false);
  });

  it.each([
    [59_000, "cached"],
    [61_000, null],
  ])("shows a cached timeline %i ms old at once: %s", (age, shown) => {
    const now = 1_000_000_000;
    cacheTimeline(timelineCacheKey(base), page("cached"), now - age);
    vi.spyOn(Date, "now").mockReturnValue(now);
    const { result } = renderHook(() => useTimeline(base));
    expect(result.current.timeline?.entries[0].id ?? null).toBe(shown);
    expect(net.calls).toHaveLength(1);
  });

  it("merges an older page, and a reload started meanwhile wins over it", async () => {
    const { result } = renderHook(() => useTimeline(base));
    await answer(0, jsonResponse(page("now", { next: "c1" })));
    act(() => void result.current.loadOlder());
    expect(new URL(net.calls[1].url).searchParams.get("before")).toBe("c1");
    // A second request while the first runs starts nothing.
    act(() => void result.current.loadOlder());
    expect(net.calls).toHaveLength(2);
    await answer(1, jsonResponse(page("older", { from: "2026-11-20", next: null })));
    expect(result.current.timeline?.entries.map((e) => e.id)).toEqual(["now", "older"]);
    expect(result.current.timeline?.from).toBe("2026-11-20");

    act(() => result.current.reload());
    await answer(2, jsonResponse(page("reloaded", { next: "c2" })));
    act(() => void result.current.loadOlder());
    act(() => result.current.reload());
    await answer(3, jsonResponse(page("late older")));
    await answer(4, jsonResponse(page("fresh")));
    expect(result.current.timeline?.entries.map((e) => e.id)).toEqual(["fresh"]);
  });

  it("fails with the service's words and keeps a shown timeline", async () => {
    const { result } = renderHook(() => useTimeline(base));
    await answer(0, jsonResponse({ error: "No such scene" }, { status: 404 }));
    expect(result.current.error).toBe("No such scene");
    act(() => result.current.reload());
    await answer(1, new Response("oops", { status: 502 }));
    expect(result.current.error).toBe("Failed (502)");
    act(() => result.current.reload());
    await answer(2, jsonResponse(page("ok", { next: "c" })));
    act(() => void result.current.loadOlder());
    await answer(3, jsonResponse({ error: "busy" }, { status: 503 }));
    await waitFor(() => expect(result.current.error).toBe("busy"));
    expect(result.current.timeline?.entries[0].id).toBe("ok");
  });

  it("keeps the shown timeline on screen while a reload runs", async () => {
    const { result } = renderHook(() => useTimeline(base));
    await answer(0, jsonResponse(page("shown")));
    act(() => result.current.reload());
    expect(result.current.timeline?.entries[0].id).toBe("shown");
    await answer(1, jsonResponse(page("fresh")));
    expect(result.current.timeline?.entries[0].id).toBe("fresh");
  });

  it("fetches nothing without a token", () => {
    const { result } = renderHook(() => useTimeline({ ...base, authToken: null }));
    expect(result.current.timeline).toBeNull();
    expect(net.calls).toHaveLength(0);
  });
});
