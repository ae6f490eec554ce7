// Where a joined device reaches a meeting, and how it names itself there.
import { getServerBase, getSessionToken } from "./server";

const BROWSERS: [marker: string, name: string][] = [
  ["Edg/", "Edge"],
  ["Firefox/", "Firefox"],
  ["Chrome/", "Chrome"],
  ["Safari/", "Safari"],
];

const SYSTEMS: [marker: string, name: string][] = [
  ["iPhone", "iPhone"],
  ["iPad", "iPad"],
  ["Android", "Android"],
  ["Mac OS X", "Mac"],
  ["Windows", "Windows"],
  ["Linux", "Linux"],
];

// Order matters: Edge's text also names Chrome and Safari, Android's also names Linux.
export function deviceLabel(userAgent: string): string {
  const browser = BROWSERS.find(([marker]) => userAgent.includes(marker))?.[1] ?? "A browser";
  const system = SYSTEMS.find(([marker]) => userAgent.includes(marker))?.[1];
  return system ? `${browser} on ${system}` : browser;
}

// The service reads the session token from the socket's query, so it has to travel there; the
// address is therefore never logged or shown.
export function meetingSocketAddress(cellId: string, userAgent = navigator.userAgent): string {
  const base = getServerBase().replace(/^http/, "ws");
  const query = new URLSearchParams({ kind: "mic", device: deviceLabel(userAgent), token: getSessionToken() ?? "" });
  return `${base}/api/meetings/${encodeURIComponent(cellId)}/source?${query.toString()}`;
}
