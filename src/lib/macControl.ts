import { errorText } from "./apiFetch";
import { cellsApi } from "./api/cells";
import { scenesApi } from "./api/scenes";
import { hostErrorText, invokeHost, isDesktopHost } from "./host";
import { getServerBase, getSessionToken } from "./server";

// Workstation registration connects a Mac's desktop-control channel to the service: once per
// installation a workstation cell is made in the user's first world and the host is told to
// report to it. Every outcome is a result; nothing here throws.

export type MacControlResult =
  | { kind: "skipped"; reason: string }
  | { kind: "error"; message: string }
  | { kind: "already-configured"; assetId: string }
  | { kind: "registered"; assetId: string; sceneId: string; sceneName: string };

type ControlStatus = { configured: boolean; server_url: string | null; target_asset_id: string | null };

const WORKSTATION_SOURCE = "Tovrel desktop host";

export function isMacPlatform(): boolean {
  const platform = navigator.platform || navigator.userAgent;
  return /mac|darwin/i.test(platform);
}

export function workstationName(): string {
  return navigator.userAgent.includes("Mac") ? "This Mac" : "Workstation";
}

export async function registerMacControl(): Promise<MacControlResult> {
  if (!isDesktopHost()) return { kind: "skipped", reason: "the page does not run in the desktop host" };
  if (!isMacPlatform()) return { kind: "skipped", reason: "not a Mac" };
  const token = getSessionToken();
  if (!token) return { kind: "skipped", reason: "no auth token" };

  if (typeof window.__TOVREL_HOST__?.invoke !== "function") {
    return { kind: "skipped", reason: "the host's interface is unavailable: the bridge has no invoke" };
  }

  let status: ControlStatus;
  try {
    status = await invokeHost<ControlStatus>("control_status");
  } catch (failure) {
    return { kind: "error", message: `control_status: ${hostErrorText(failure)}` };
  }
  if (status.configured && status.target_asset_id) return { kind: "already-configured", assetId: status.target_asset_id };

  let worlds;
  try {
    worlds = await scenesApi.listRoots();
  } catch (failure) {
    return { kind: "error", message: `listRoots: ${errorText(failure)}` };
  }
  const world = worlds[0];
  if (!world) return { kind: "skipped", reason: "no scenes yet — create a world first" };

  let cell: { id: string };
  try {
    cell = await cellsApi.create(world.id, {
      name: workstationName(),
      type: "macos/workstation",
      externalId: `mac-${Date.now().toString(36)}-${Math.floor(Math.random() * 1_000_000).toString(36)}`,
      metadata: { source: WORKSTATION_SOURCE },
    });
  } catch (failure) {
    return { kind: "error", message: `create asset: ${errorText(failure)}` };
  }

  try {
    await invokeHost("control_connect", {
      serverUrl: getServerBase(),
      userToken: token,
      targetAssetId: cell.id,
      heartbeatFields: null,
    });
  } catch (failure) {
    return { kind: "error", message: `control_connect: ${hostErrorText(failure)}` };
  }
  return { kind: "registered", assetId: cell.id, sceneId: world.id, sceneName: world.name };
}
