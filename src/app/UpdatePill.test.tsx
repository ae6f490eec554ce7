import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CHECK_EVERY_MS, FIRST_CHECK_MS, useUpdater } from "../lib/updater";
import { fakeHostBridge, hostRefusal } from "../lib/testSupport";
import { UpdatePill } from "./UpdatePill";

const UPDATE = { version: "2.0.0", current_version: "1.9.11", body: "Faster sync", date: null };

const host = (answers: Parameters<typeof fakeHostBridge>[0]) => fakeHostBridge(answers).calls;

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("useUpdater and the pill", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    delete window.__TOVREL_HOST__;
  });

  it("checks at 8 s, downloads, and offers the update until Restart installs it", async () => {
    const calls = host({
      update_check: () => UPDATE,
      update_download: () => null,
      update_auto_install: () => false,
      update_install: () => null,
      "plugin:process|restart": () => null,
    });
    render(<UpdatePill />);
    await advance(FIRST_CHECK_MS - 1);
    expect(calls).toEqual([]);
    await advance(1);
    expect(calls).toEqual(["update_check", "update_download", "update_auto_install"]);
    expect(screen.getByRole("status")).toHaveTextContent("Tovrel 2.0.0 is ready");
    fireEvent.click(screen.getByRole("button", { name: "Restart to update" }));
    await advance(0);
    expect(calls.slice(3)).toEqual(["update_install", "plugin:process|restart"]);
    expect(screen.getByRole("status")).toHaveTextContent("Installing 2.0.0…");
  });

  it("installs at once when the host says so, without a button", async () => {
    const calls = host({
      update_check: () => UPDATE,
      update_download: () => null,
      update_auto_install: () => true,
      // The host ends the process while installing; it never answers.
      update_install: () => new Promise(() => {}),
    });
    render(<UpdatePill />);
    await advance(FIRST_CHECK_MS);
    expect(calls).toEqual(["update_check", "update_download", "update_auto_install", "update_install"]);
    expect(screen.getByRole("status")).toHaveTextContent("Installing 2.0.0…");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("after an error shows nothing and checks again six hours from start", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    let offered: typeof UPDATE | null = UPDATE;
    const calls = host({
      update_check: () => offered,
      update_download: () => hostRefusal("signature check failed"),
    });
    const { result } = renderHook(() => useUpdater());
    await advance(FIRST_CHECK_MS);
    expect(result.current.state).toEqual({ phase: "error", message: "signature check failed" });
    expect(error).toHaveBeenCalledWith("[updater]", "signature check failed");
    act(() => result.current.restart());
    expect(calls).toEqual(["update_check", "update_download"]);

    offered = null;
    await advance(CHECK_EVERY_MS - FIRST_CHECK_MS - 1);
    expect(calls).toHaveLength(2);
    await advance(1);
    expect(calls).toEqual(["update_check", "update_download", "update_check"]);
    expect(result.current.state).toEqual({ phase: "idle" });
  });

  it("turns a failed install into the error phase", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host({
      update_check: () => UPDATE,
      update_download: () => null,
      update_auto_install: () => false,
      update_install: () => hostRefusal("cannot replace the executable"),
    });
    const { result } = renderHook(() => useUpdater());
    await advance(FIRST_CHECK_MS);
    expect(result.current.state).toEqual({ phase: "ready", version: "2.0.0", body: "Faster sync" });
    await act(() => {
      result.current.restart();
      return Promise.resolve();
    });
    expect(result.current.state).toEqual({ phase: "error", message: "cannot replace the executable" });
  });

  it("never checks in a browser", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    const { result } = renderHook(() => useUpdater());
    await advance(CHECK_EVERY_MS * 2);
    expect(result.current.state).toEqual({ phase: "idle" });
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
