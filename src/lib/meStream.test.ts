import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, renderHook } from "@testing-library/react";
import { openMeFeed, reconnectDelay, useMeStream } from "./meStream";
import { setSessionToken } from "./server";
import { FakeEventSource, setVisibility, installFakeStreams } from "./testSupport";

installFakeStreams();
beforeEach(() => setSessionToken("T"));

const latest = () => FakeEventSource.instances[FakeEventSource.instances.length - 1];

describe("the user stream", () => {
  it("waits 1, 2, 4, 8, 16, 30, 30 s between reconnects and starts over after a hello", async () => {
    expect([0, 1, 2, 3, 4, 5, 6].map(reconnectDelay)).toEqual([1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]);
    const close = openMeFeed({ onChange: vi.fn(), memory: { helloSeen: false } });
    expect(latest().url).toBe("http://svc.test/api/me/stream?token=T");

    const waits: number[] = [];
    for (let i = 0; i < 4; i++) {
      const before = FakeEventSource.instances.length;
      latest().fail();
      expect(FakeEventSource.instances[before - 1].closed).toBe(true);
      let waited = 0;
      while (FakeEventSource.instances.length === before) {
        await vi.advanceTimersByTimeAsync(500);
        waited += 500;
      }
      waits.push(waited);
      if (i === 2) latest().emit({ type: "hello" });
    }
    expect(waits).toEqual([1_000, 2_000, 4_000, 1_000]);
    close();
  });

  it("reloads on memberships and on every hello but the first", () => {
    const onChange = vi.fn();
    const memory = { helloSeen: false };
    const close = openMeFeed({ onChange, memory });
    latest().emit({ type: "hello" });
    expect(onChange).not.toHaveBeenCalled();
    latest().emit({ type: "memberships" });
    latest().emit({ type: "other" });
    latest().emit("not json");
    expect(onChange).toHaveBeenCalledTimes(1);
    close();

    // Hidden and shown again: the first hello of the new connection catches up.
    const again = openMeFeed({ onChange, memory });
    latest().emit({ type: "hello" });
    expect(onChange).toHaveBeenCalledTimes(2);
    again();
  });

  it("schedules no reconnect after the client closed it", async () => {
    const close = openMeFeed({ onChange: vi.fn(), memory: { helloSeen: false } });
    latest().fail();
    close();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(FakeEventSource.instances).toHaveLength(1);
  });
});

describe("useMeStream", () => {
  afterEach(() => setVisibility("visible"));

  it("closes while the page is hidden and catches up with the first hello after it is shown", () => {
    const onChange = vi.fn();
    const hook = renderHook(() => useMeStream(onChange));
    act(() => latest().emit({ type: "hello" }));
    expect(onChange).not.toHaveBeenCalled();

    act(() => setVisibility("hidden"));
    expect(FakeEventSource.open()).toHaveLength(0);
    act(() => setVisibility("visible"));
    expect(FakeEventSource.open()).toHaveLength(1);
    act(() => latest().emit({ type: "hello" }));
    expect(onChange).toHaveBeenCalledTimes(1);
    hook.unmount();
    expect(FakeEventSource.open()).toHaveLength(0);
  });
});
