import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearSessionToken, setServerBase, setSessionToken } from "../lib/server";
import { FakeEventSource, jsonResponse, requestUrl, setVisibility } from "../lib/testSupport";
import { useSceneStore } from "./useSceneStore";

const answer = (head: string) => ({ kind: "snapshot", head, scene: { name: `Scene at ${head}` }, assets: { changed: [], removed: [] } });

beforeEach(() => {
  localStorage.clear();
  setServerBase("http://svc.test");
  FakeEventSource.instances = [];
  vi.stubGlobal("EventSource", FakeEventSource);
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL) => Promise.resolve(jsonResponse(answer(new URL(requestUrl(input)).pathname.split("/")[3])))),
  );
});
afterEach(() => {
  cleanup();
  setVisibility("visible");
  vi.unstubAllGlobals();
});

describe("the scene store of a page", () => {
  it("opens the stream after the first fetch and only with a token, closes it while hidden and reopens from the newest head", async () => {
    clearSessionToken();
    const hook = renderHook(({ sceneId }) => useSceneStore(sceneId, null), { initialProps: { sceneId: "scn_1" } });
    await waitFor(() => expect(hook.result.current.fetched).toBe(true));
    expect(FakeEventSource.instances).toHaveLength(0);

    setSessionToken("T");
    hook.rerender({ sceneId: "scn_2" });
    await waitFor(() => expect(FakeEventSource.open()).toHaveLength(1));
    expect(hook.result.current.snapshot?.name).toBe("Scene at scn_2");
    act(() => FakeEventSource.open()[0].emit({ v: 1, head: "h9", assets: { changed: [], removed: [] } }));
    expect(FakeEventSource.instances).toHaveLength(1);

    act(() => setVisibility("hidden"));
    expect(FakeEventSource.open()).toHaveLength(0);
    act(() => setVisibility("visible"));
    expect(FakeEventSource.open()).toHaveLength(1);
    expect(FakeEventSource.open()[0].url).toBe("http://svc.test/api/scenes/scn_2/fetch/stream?token=T&head=h9");
    hook.unmount();
    expect(FakeEventSource.open()).toHaveLength(0);
  });
});
