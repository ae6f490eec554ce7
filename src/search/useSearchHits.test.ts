import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SearchHit } from "./searchHits";
import { useSearchSession, type SearchSession } from "./searchSession";
import { useRelatedSearch, useSearchHits, useServerSearch, type SearchOperation } from "./useSearchHits";

const hit = (id: string, title: string, extra: Partial<SearchHit> = {}): SearchHit => ({ kind: "scene", id, title, ...extra });

/** An operation whose answers the test releases by text. */
function scripted() {
  const calls: { query: string; signal?: AbortSignal; resolve: (v: unknown) => void; reject: (e: unknown) => void }[] = [];
  const operation = vi.fn<SearchOperation>((query, signal) => new Promise((resolve, reject) => calls.push({ query, signal, resolve, reject })));
  return { operation, calls };
}

function tick(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

async function flush() {
  await act(async () => {
    await Promise.resolve();
  });
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("useServerSearch", () => {
  it("asks once, 180 ms after the last change, and keeps the answer with its time including the wait", async () => {
    const { operation, calls } = scripted();
    const { result, rerender } = renderHook(({ text }) => useServerSearch(text, operation, 1), { initialProps: { text: "l" } });
    tick(100);
    rerender({ text: "la" });
    tick(179);
    expect(operation).not.toHaveBeenCalled();
    expect(result.current).toEqual({ hits: [], pending: true, ms: null });
    tick(1);
    expect(calls.map((c) => c.query)).toEqual(["la"]);
    tick(40.4);
    calls[0].resolve([{ id: "s1", kind: "scene", title: "Launch" }]);
    await flush();
    expect(result.current).toEqual({ hits: [hit("s1", "Launch")], pending: false, ms: 220 });
  });

  it("while a longer text is pending shows the older answers that still fit", async () => {
    const { operation, calls } = scripted();
    const { result, rerender } = renderHook(({ text }) => useServerSearch(text, operation, 1), { initialProps: { text: "de" } });
    tick(180);
    calls[0].resolve([
      { id: "a", kind: "scene", title: "Design" },
      { id: "b", kind: "scene", title: "Deck" },
      { id: "c", kind: "asset", title: "Notes", match: { snippet: "our designs" } },
    ]);
    await flush();
    rerender({ text: "des" });
    expect(result.current.pending).toBe(true);
    expect(result.current.hits.map((h) => h.id)).toEqual(["a", "c"]);
    expect(result.current.ms).toBeNull();
  });

  it("cancels the request of a text that changed and drops its late answer", async () => {
    const { operation, calls } = scripted();
    const { result, rerender } = renderHook(({ text }) => useServerSearch(text, operation, 1), { initialProps: { text: "pla" } });
    tick(180);
    rerender({ text: "plan" });
    expect(calls[0].signal?.aborted).toBe(true);
    calls[0].resolve([{ id: "old", kind: "scene", title: "plan old" }]);
    await flush();
    expect(result.current.hits).toEqual([]);
    tick(180);
    calls[1].reject(new Error("503"));
    await flush();
    expect(result.current).toMatchObject({ hits: [], pending: false });
  });

  it("asks nothing below the minimum length", () => {
    const { operation } = scripted();
    const { result } = renderHook(() => useServerSearch("de", operation, 3));
    tick(1000);
    expect(operation).not.toHaveBeenCalled();
    expect(result.current).toEqual({ hits: [], pending: false, ms: null });
  });
});

describe("useRelatedSearch", () => {
  it("waits 220 ms, needs three characters and keeps the last answer received", async () => {
    const { operation, calls } = scripted();
    const { result, rerender } = renderHook(({ text }) => useRelatedSearch(text, operation), { initialProps: { text: "ab" } });
    tick(500);
    expect(operation).not.toHaveBeenCalled();
    rerender({ text: "abc" });
    tick(219);
    expect(operation).not.toHaveBeenCalled();
    tick(1);
    calls[0].resolve([{ id: "r", kind: "job", title: "Related" }]);
    await flush();
    rerender({ text: "abcd" });
    expect(result.current.map((h) => h.id)).toEqual(["r"]);
  });
});

describe("useSearchHits", () => {
  it("does not ask the inside or related searches for one or two characters", () => {
    const ops = { search: scripted().operation, inside: scripted().operation, related: scripted().operation };
    const places: never[] = [];
    const { rerender } = renderHook(({ text }) => useSearchHits(text, places, { operations: ops }), { initialProps: { text: "d" } });
    rerender({ text: "de" });
    tick(1000);
    expect(ops.search).toHaveBeenCalledTimes(1);
    expect(ops.inside).not.toHaveBeenCalled();
    expect(ops.related).not.toHaveBeenCalled();
  });
});

describe("useSearchSession", () => {
  const shown = ["a", "b", "c", "d", "e"].map((id) => hit(id, id));
  it("opening the second of five reports rank 1, and closing after that sends nothing until the text changes", () => {
    const sent: SearchSession[] = [];
    const send = (report: SearchSession) => sent.push(report);
    const { result, rerender } = renderHook(({ open, query }) => useSearchSession(open, { query, shown, rowsMs: 200 }, send), {
      initialProps: { open: true, query: "plan" },
    });
    act(() => result.current.picked(shown[1]));
    expect(sent).toEqual([{ query: "plan", shown: ["scene:a", "scene:b", "scene:c", "scene:d", "scene:e"], picked: "scene:b", rank: 1, startedJob: false, rowsMs: 200 }]);
    rerender({ open: false, query: "plan" });
    expect(sent).toHaveLength(1);
    rerender({ open: true, query: "plan" });
    rerender({ open: true, query: "plans" });
    rerender({ open: false, query: "plans" });
    expect(sent[1]).toMatchObject({ query: "plans", picked: null, rank: null, startedJob: false });
  });

  it.each([
    ["a started job", (r: { startedJob: () => void }) => r.startedJob(), { startedJob: true, picked: null }],
    ["an empty query", () => undefined, null],
  ])("reports %s", (_, act_, expected) => {
    const sent: SearchSession[] = [];
    const query = expected ? "launch" : "  ";
    const { result, unmount } = renderHook(() => useSearchSession(true, { query, shown, rowsMs: null }, (r) => sent.push(r)));
    act(() => act_(result.current));
    unmount();
    if (expected) expect(sent).toEqual([expect.objectContaining(expected)]);
    else expect(sent).toEqual([]);
  });
});
