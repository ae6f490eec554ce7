// One-time connection links: a page of the service where a person connects an outside account.
import type { ReactNode } from "react";

export type ConnectLink = { token: string; url: string };

const CONNECT_PATH = /^\/connect\/([A-Za-z0-9_-]{8,})\/?$/;

/**
 * The token and address of a connection link. Absolute addresses count only on the service's own
 * origin: a look-alike page elsewhere must never be presented as the service's connect card.
 */
export function connectLink(href: string | null | undefined, serviceBase?: string | null): ConnectLink | undefined {
  const url = (href ?? "").trim();
  const bare = CONNECT_PATH.exec(url);
  if (bare) return { token: bare[1], url };
  let parsed: URL;
  let service: URL;
  try {
    parsed = new URL(url);
    service = new URL(serviceBase ?? "");
  } catch {
    return undefined;
  }
  if (parsed.origin !== service.origin || parsed.searchParams.has("serverUrl")) return undefined;
  const path = CONNECT_PATH.exec(parsed.pathname);
  return path ? { token: path[1], url } : undefined;
}

function flatText(node: ReactNode): string {
  if (typeof node === "string" || typeof node === "number") return String(node);
  return Array.isArray(node) ? node.map(flatText).join("") : "";
}

/** The words of a link to show on its connect card, without a leading "connect (to)". */
export function connectLinkText(children: ReactNode): string | undefined {
  const text = flatText(children).trim();
  if (!text || /^https?:\/\//i.test(text) || text.startsWith("/connect/")) return undefined;
  const rest = text.replace(/^connect\b\s*(?:to\b\s*)?/i, "").trim();
  return rest || text;
}

export function isConnectTool(call: { name: string; output?: unknown }): boolean {
  const output = call.output as { token?: unknown; url?: unknown } | null | undefined;
  return call.name === "tovrel_connect" && typeof output?.token === "string" && typeof output.url === "string";
}
