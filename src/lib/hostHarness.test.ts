import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CLIENT_TOOL_NAMES, runHostTool, useHostHarness } from "./hostHarness";
import { hostRefusal } from "./testSupport";

type Invoke = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

function installBridge(invoke: Invoke) {
  const spy = vi.fn(invoke);
  window.__TOVREL_HOST__ = { invoke: spy };
  return spy;
}

const HOST_INFO = { platform: "linux", hostname: "box", os_version: "Debian 12", workdir: "/home/u" };

describe("runHostTool", () => {
  afterEach(() => {
    delete window.__TOVREL_HOST__;
  });

  it("carries each client tool to the host command of the same name", async () => {
    const invoke = installBridge((name) => Promise.resolve({ ran: name }));
    for (const name of CLIENT_TOOL_NAMES) {
      expect(await runHostTool({ name, input: { path: "a.txt" } })).toEqual({ output: { ran: name } });
      expect(invoke).toHaveBeenLastCalledWith(name, { input: { path: "a.txt" } });
    }
    await runHostTool({ name: "host_list_dir" });
    expect(invoke).toHaveBeenLastCalledWith("host_list_dir", { input: {} });
  });

  it("refuses any other name without calling the host", async () => {
    const invoke = installBridge(() => Promise.resolve(null));
    expect(await runHostTool({ name: "host_delete", input: {} })).toEqual({ error: "Unknown host tool: host_delete" });
    expect(await runHostTool({ name: "oauth_login" })).toEqual({ error: "Unknown host tool: oauth_login" });
    expect(invoke).not.toHaveBeenCalled();
  });

  it("answers failures as error texts, never throwing", async () => {
    const failures: [unknown, string][] = [
      ["path is outside the profile folder", "path is outside the profile folder"],
      [new Error("bridge gone"), "bridge gone"],
      [42, "42"],
    ];
    for (const [thrown, text] of failures) {
      installBridge(() => hostRefusal(thrown));
      expect(await runHostTool({ name: "host_read_file", input: { path: "x" } })).toEqual({ error: text });
    }
  });
});

describe("useHostHarness", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    delete window.__TOVREL_HOST__;
    vi.restoreAllMocks();
  });

  it("stays off in a browser", () => {
    const { result } = renderHook(() => useHostHarness());
    expect(result.current).toEqual({ clientToolTargetId: null, clientToolNames: CLIENT_TOOL_NAMES, localHarness: null });
  });

  it("describes this computer with a target id kept across loads", async () => {
    installBridge((name) => Promise.resolve(name === "host_info" ? { ...HOST_INFO, hostname: "" } : null));
    const first = renderHook(() => useHostHarness());
    await waitFor(() => expect(first.result.current.localHarness).not.toBeNull());
    const { clientToolTargetId, localHarness, onClientTool } = first.result.current;
    expect(clientToolTargetId).toMatch(/^host_[0-9a-f]{24}$/);
    expect(localHarness).toEqual({
      kind: "workstation",
      targetId: clientToolTargetId,
      platform: "linux",
      name: "This computer",
      hostname: "",
      osVersion: "Debian 12",
      workdir: "/home/u",
    });
    expect(onClientTool).toBe(runHostTool);

    const second = renderHook(() => useHostHarness());
    await waitFor(() => expect(second.result.current.clientToolTargetId).toBe(clientToolTargetId));
    localStorage.clear();
    const third = renderHook(() => useHostHarness());
    await waitFor(() => expect(third.result.current.clientToolTargetId).toMatch(/^host_/));
    expect(third.result.current.clientToolTargetId).not.toBe(clientToolTargetId);
  });

  it("stays off when host_info fails", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    installBridge(() => hostRefusal("no host info"));
    const { result } = renderHook(() => useHostHarness());
    await waitFor(() => expect(warn).toHaveBeenCalledWith("[hostHarness] host_info unavailable:", "no host info"));
    expect(result.current.localHarness).toBeNull();
    expect(result.current.onClientTool).toBeUndefined();
  });
});
