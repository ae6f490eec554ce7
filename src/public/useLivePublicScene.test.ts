import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLivePublicScene, type LiveDeps, type LiveStream } from "./useLivePublicScene";

const initial = { id: "scn_1", name: "Board", live: true, assets: [{ id: "a", type: "tovrel/note", name: "A" }] };

function fakeDeps(answer: (n: number) => unknown) {
  const streams: (LiveStream & { url: string; closed: boolean })[] = [];
  const reads: { url: string; signal: AbortSignal }[] = [];
  const deps: LiveDeps = {
    openStream: (url) => {
      const stream = { url, closed: false, onmessage: null, onopen: null, close: () => (stream.closed = true) } as LiveStream & { url: string; closed: boolean };
      streams.push(stream);
      return stream;
    },
    readText: (url, signal) => {
      reads.push({ url, signal });
      const value = answer(reads.length);
      return Promise.resolve(value === null ? null : typeof value === "string" ? value : JSON.stringify(value));
    },
  };
  return { deps, streams, reads };
}

function tick(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

async function settle() {
  await act(async () => {
    await Promise.resolve();
    await Promise.resolve();
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  window.history.replaceState({}, "", "/share/scene/scn_1/tok%201?preview=1");
});
afterEach(() => {
  vi.useRealTimers();
  window.history.replaceState({}, "", "/");
});

describe("useLivePublicScene", () => {
  it("a burst of ten messages in 400 ms reads the data once, 500 ms after the last", async () => {
    const next = { ...initial, name: "Renamed" };
    const { deps, streams, reads } = fakeDeps(() => next);
    const { result } = renderHook(() => useLivePublicScene(initial, deps));
    expect(streams[0].url).toBe("/api/scenes/scn_1/stream?token=tok%201");
    for (let i = 0; i < 10; i++) {
      act(() => streams[0].onmessage?.());
      tick(40);
    }
    tick(459);
    expect(reads).toHaveLength(0);
    tick(1);
    expect(reads).toHaveLength(1);
    const url = new URL(reads[0].url);
    expect([url.pathname, url.searchParams.get("format"), url.searchParams.get("preview")]).toEqual(["/share/scene/scn_1/tok%201", "json", "1"]);
    await settle();
    expect(result.current?.name).toBe("Renamed");
  });

  it("a burst that never goes quiet still refreshes every five seconds", () => {
    const { deps, streams, reads } = fakeDeps(() => initial);
    renderHook(() => useLivePublicScene(initial, deps));
    for (let i = 0; i < 60; i++) {
      act(() => streams[0].onmessage?.());
      tick(100);
    }
    expect(reads).toHaveLength(1);
  });

  it("refreshes on a reconnect, not on the first opening", () => {
    const { deps, streams, reads } = fakeDeps(() => initial);
    renderHook(() => useLivePublicScene(initial, deps));
    act(() => streams[0].onopen?.());
    tick(1000);
    expect(reads).toHaveLength(0);
    act(() => streams[0].onopen?.());
    tick(500);
    expect(reads).toHaveLength(1);
  });

  it("ignores the same text, other scenes, failures and unreadable answers", async () => {
    const answers = [JSON.stringify(initial), { id: "scn_other", assets: [] }, { id: "scn_1" }, null, "not json", { ...initial, name: "Now" }];
    const { deps, streams } = fakeDeps((n) => answers[n - 1]);
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useLivePublicScene(initial, deps);
    });
    const first = result.current;
    const before = renders;
    for (let i = 0; i < answers.length - 1; i++) {
      act(() => streams[0].onmessage?.());
      tick(500);
      await settle();
    }
    expect(renders).toBe(before);
    expect(result.current).toBe(first);
    act(() => streams[0].onmessage?.());
    tick(500);
    await settle();
    expect(result.current?.name).toBe("Now");
  });

  it("a newer read aborts an older one, and leaving closes the stream and cancels what waits", () => {
    const { deps, streams, reads } = fakeDeps(() => new Promise(() => undefined));
    deps.readText = (url, signal) => {
      reads.push({ url, signal });
      return new Promise(() => undefined);
    };
    const { unmount } = renderHook(() => useLivePublicScene(initial, deps));
    act(() => streams[0].onmessage?.());
    tick(500);
    act(() => streams[0].onmessage?.());
    tick(500);
    expect(reads[0].signal.aborted).toBe(true);
    act(() => streams[0].onmessage?.());
    unmount();
    expect(streams[0].closed).toBe(true);
    expect(reads[1].signal.aborted).toBe(true);
    tick(1000);
    expect(reads).toHaveLength(2);
  });

  it("follows nothing when the served data is not live, even if a refresh says so", () => {
    const { deps, streams } = fakeDeps(() => initial);
    renderHook(() => useLivePublicScene({ ...initial, live: false }, deps));
    expect(streams).toHaveLength(0);
  });
});
