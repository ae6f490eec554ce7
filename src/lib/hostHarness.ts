import { useEffect, useState } from "react";
import { hostErrorText, invokeHost, isDesktopHost } from "./host";

// The host harness: what the conversation engine needs to route an agent's tool call to this
// computer, and the runner that carries such a call to the host's own tools.

export const CLIENT_TOOL_NAMES = [
  "host_exec",
  "host_read_file",
  "host_write_file",
  "host_list_dir",
  "host_search_files",
] as const;

export type ClientToolName = (typeof CLIENT_TOOL_NAMES)[number];

export type HostInfo = { platform: string; hostname: string; os_version: string; workdir: string };

export type LocalHarness = {
  kind: "workstation";
  targetId: string;
  platform: string;
  name: string;
  hostname: string;
  osVersion: string;
  workdir: string;
};

export type HostToolCall = { name: string; input?: unknown };
export type HostToolResult = { output: unknown } | { error: string };

export type HostHarness = {
  clientToolTargetId: string | null;
  clientToolNames: readonly string[];
  localHarness: LocalHarness | null;
  onClientTool?: (call: HostToolCall) => Promise<HostToolResult>;
};

const TARGET_ID_KEY = "tovrel.host.targetId";

/** This installation's stable id as the target of client tool calls; made once and stored. */
export function hostTargetId(): string {
  const stored = localStorage.getItem(TARGET_ID_KEY);
  if (stored) return stored;
  const id = `host_${crypto.randomUUID().replace(/-/g, "").slice(0, 24)}`;
  try {
    localStorage.setItem(TARGET_ID_KEY, id);
  } catch {
    // Without storage the id lives for this page only; tool calls still reach this computer.
  }
  return id;
}

export function localHarnessOf(info: HostInfo, targetId: string): LocalHarness {
  return {
    kind: "workstation",
    targetId,
    platform: info.platform,
    name: info.hostname || "This computer",
    hostname: info.hostname,
    osVersion: info.os_version,
    workdir: info.workdir,
  };
}

function isClientTool(name: string): name is ClientToolName {
  return (CLIENT_TOOL_NAMES as readonly string[]).includes(name);
}

/** Runs a tool call meant for this computer; never throws, failures come back as `error`. */
export async function runHostTool(call: HostToolCall): Promise<HostToolResult> {
  if (!isClientTool(call.name)) return { error: `Unknown host tool: ${call.name}` };
  try {
    const output = await invokeHost(call.name, { input: call.input ?? {} });
    return { output };
  } catch (failure) {
    return { error: hostErrorText(failure) };
  }
}

const HARNESS_OFF: HostHarness = { clientToolTargetId: null, clientToolNames: CLIENT_TOOL_NAMES, localHarness: null };

/** Off outside the host and after a failed `host_info`; on once the host has described itself. */
export function useHostHarness(): HostHarness {
  const [harness, setHarness] = useState<HostHarness>(HARNESS_OFF);
  useEffect(() => {
    if (!isDesktopHost()) return;
    let mounted = true;
    invokeHost<HostInfo>("host_info").then(
      (info) => {
        if (!mounted) return;
        const targetId = hostTargetId();
        setHarness({
          clientToolTargetId: targetId,
          clientToolNames: CLIENT_TOOL_NAMES,
          localHarness: localHarnessOf(info, targetId),
          onClientTool: runHostTool,
        });
      },
      (failure: unknown) => console.warn("[hostHarness] host_info unavailable:", failure),
    );
    return () => {
      mounted = false;
    };
  }, []);
  return harness;
}
