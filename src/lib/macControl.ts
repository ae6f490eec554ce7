import { isDesktopHost } from "./host";

// Workstation registration connects a Mac's desktop-control channel to the service. This build
// answers the two checks that end it everywhere but on a Mac; the Mac steps come later.

export type MacControlResult =
  | { kind: "skipped"; reason: string }
  | { kind: "error"; message: string }
  | { kind: "already-configured"; assetId: string }
  | { kind: "registered"; assetId: string; sceneId: string; sceneName: string };

export function isMacPlatform(): boolean {
  const platform = navigator.platform || navigator.userAgent;
  return /mac|darwin/i.test(platform);
}

export function registerMacControl(): Promise<MacControlResult> {
  if (!isDesktopHost()) return Promise.resolve({ kind: "skipped", reason: "the page does not run in the desktop host" });
  if (!isMacPlatform()) return Promise.resolve({ kind: "skipped", reason: "not a Mac" });
  return Promise.resolve({ kind: "skipped", reason: "workstation registration is not available in this build" });
}
