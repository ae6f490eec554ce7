import { describe, expect, it, vi } from "vitest";
import { classifySceneMessage, openSceneFeed } from "./sceneStream";
import { FakeEventSource, installFakeStreams } from "./testSupport";
import type { SceneDelta } from "./types";

const delta = (head: string): SceneDelta => ({ head, assets: { changed: [], removed: [] } });

installFakeStreams();
it.each([
  ['{"v":1,"head":"h","assets":{"changed":[],"removed":[]}}', "delta"],
  ['{"type":"pulse"}', "notice"],
  ['{"type":"snapshot"}', "notice"],
  ['{"type":"delta","v":1,"assets":{"changed":[],"removed":[]}}', "delta"],
  ['{"type":"hello"}', "other"],
  ["[1]", "other"],
  ["not json", "other"],
  ["null", "other"],
])("classifies %s as %s", (data, kind) => {
  expect(classifySceneMessage(data).kind).toBe(kind);
});

describe("openSceneFeed", () => {
  function open(fetchChanges: (id: string, since?: string) => Promise<SceneDelta>, head: string | null = "h0") {
    const onFetch = vi.fn<(delta: SceneDelta) => void>();
    const state = { head, onFetch };
    const close = openSceneFeed({ sceneId: "scn 1", token: "T&x", latest: () => state, fetchChanges });
    return { close, onFetch, state, source: FakeEventSource.instances[0] };
  }

  it("opens the scene's stream with the token and head in the query", () => {
    const { source } = open(vi.fn());
    expect(source.url).toBe("http://svc.test/api/scenes/scn%201/fetch/stream?token=T%26x&head=h0");
  });

  it("passes streamed deltas on at once and merges a burst of notices into one fetch", async () => {
    const fetchChanges = vi.fn().mockResolvedValue(delta("h2"));
    const { source, onFetch, state } = open(fetchChanges);
    source.emit({ v: 1, head: "h1", assets: { changed: [], removed: [] } });
    expect(onFetch).toHaveBeenCalledTimes(1);
    state.head = "h1";
    for (let i = 0; i < 5; i++) {
      source.emit({ type: "pulse" });
      await vi.advanceTimersByTimeAsync(50);
    }
    expect(fetchChanges).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(300);
    expect(fetchChanges).toHaveBeenCalledTimes(1);
    expect(fetchChanges).toHaveBeenCalledWith("scn 1", "h1");
    expect(onFetch).toHaveBeenLastCalledWith(delta("h2"));
  });

  it("fetches 300 ms after a notice, not a moment sooner", async () => {
    const fetchChanges = vi.fn().mockResolvedValue(delta("h1"));
    const { source } = open(fetchChanges);
    source.emit({ type: "pulse" });
    await vi.advanceTimersByTimeAsync(299);
    expect(fetchChanges).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(fetchChanges).toHaveBeenCalledTimes(1);
  });

  it("drops an older refetch that answers after a newer one", async () => {
    const answers: ((d: SceneDelta) => void)[] = [];
    const fetchChanges = vi.fn(() => new Promise<SceneDelta>((resolve) => answers.push(resolve)));
    const { source, onFetch } = open(fetchChanges, null);
    source.emit({ type: "delta" });
    await vi.advanceTimersByTimeAsync(300);
    source.emit({ type: "delta" });
    await vi.advanceTimersByTimeAsync(300);
    expect(fetchChanges).toHaveBeenCalledWith("scn 1", undefined);
    answers[1](delta("new"));
    await vi.advanceTimersByTimeAsync(0);
    answers[0](delta("old"));
    await vi.advanceTimersByTimeAsync(0);
    expect(onFetch.mock.calls.map(([d]) => d.head)).toEqual(["new"]);
  });

  it("asks again from the newer head when the scene moved on while a refetch waited", async () => {
    const answers: ((d: SceneDelta) => void)[] = [];
    const fetchChanges = vi.fn((_id: string, _since?: string) => new Promise<SceneDelta>((resolve) => answers.push(resolve)));
    const { source, onFetch, state } = open(fetchChanges);
    source.emit({ type: "pulse" });
    await vi.advanceTimersByTimeAsync(300);
    source.emit({ v: 1, head: "h2", assets: { changed: [], removed: [] } });
    state.head = "h2";
    answers[0](delta("h1"));
    await vi.advanceTimersByTimeAsync(0);
    expect(fetchChanges.mock.calls.map(([, since]) => since)).toEqual(["h0", "h2"]);
    answers[1](delta("h3"));
    await vi.advanceTimersByTimeAsync(0);
    expect(onFetch.mock.calls.map(([d]) => d.head)).toEqual(["h2", "h3"]);
  });

  it("drops a refetch that answers after closing and cancels a pending one", async () => {
    let answer: (d: SceneDelta) => void = () => undefined;
    const fetchChanges = vi.fn(() => new Promise<SceneDelta>((resolve) => (answer = resolve)));
    const { source, onFetch, close } = open(fetchChanges);
    source.emit({ type: "pulse" });
    await vi.advanceTimersByTimeAsync(300);
    source.emit({ type: "pulse" });
    close();
    answer(delta("late"));
    await vi.advanceTimersByTimeAsync(1_000);
    expect(onFetch).not.toHaveBeenCalled();
    expect(fetchChanges).toHaveBeenCalledTimes(1);
    expect(source.closed).toBe(true);
  });

  it("ignores a failed refetch and tries again on the next notice", async () => {
    const fetchChanges = vi.fn().mockRejectedValueOnce(new Error("down")).mockResolvedValue(delta("h3"));
    const { source, onFetch } = open(fetchChanges);
    source.emit({ type: "pulse" });
    await vi.advanceTimersByTimeAsync(300);
    source.emit({ type: "pulse" });
    await vi.advanceTimersByTimeAsync(300);
    expect(onFetch).toHaveBeenCalledWith(delta("h3"));
  });
});
