// One-time connection links: which account a link connects, where the person signs in, how long
// the link lasts, and where the card may send the person and ask for the link's status.
import { isPlainRecord } from "../lib/records";
import { connectLink } from "../conversationModel/connectLink";

export type ConnectStatus = {
  status?: string;
  host?: string;
  service?: string;
  label?: string;
  connected_asset_name?: string;
  tool_count?: number;
  expires_at?: string;
  error?: string;
};

const GOOGLE_HOST = "accounts.google.com";

export const CONNECT_PROVIDERS: Readonly<Record<string, { label: string; host?: string }>> = {
  google: { label: "Google", host: GOOGLE_HOST },
  gmail: { label: "Gmail", host: GOOGLE_HOST },
  google_calendar: { label: "Google Calendar", host: GOOGLE_HOST },
  google_drive: { label: "Google Drive", host: GOOGLE_HOST },
  google_sheets: { label: "Google Sheets", host: GOOGLE_HOST },
  google_search_console: { label: "Google Search Console", host: GOOGLE_HOST },
  slack: { label: "Slack", host: "slack.com" },
  github: { label: "GitHub", host: "github.com" },
  whoop: { label: "WHOOP", host: "api.prod.whoop.com" },
  discord: { label: "Discord", host: "discord.com" },
  mcp: { label: "MCP Server" },
};

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const filled = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);

export function hostOf(value: string | null | undefined): string | undefined {
  if (!value) return undefined;
  try {
    const host = new URL(value.includes("://") ? value : `https://${value}`).hostname.toLowerCase();
    return host.replace(/^www\./, "") || undefined;
  } catch {
    return undefined;
  }
}

export function expiryText(iso: string | null | undefined, now: number = Date.now()): { expired: boolean; text: string } {
  const at = iso ? Date.parse(iso) : NaN;
  if (Number.isNaN(at)) return { expired: false, text: "" };
  if (now >= at) return { expired: true, text: "Expired" };
  return { expired: false, text: `Expires in ${Math.ceil((at - now) / 60_000)}m` };
}

export function readStatus(value: unknown): ConnectStatus | undefined {
  if (!isPlainRecord(value)) return undefined;
  const status: ConnectStatus = {};
  for (const key of ["status", "host", "service", "label", "connected_asset_name", "expires_at", "error"] as const) {
    const given = text(value[key]);
    if (given !== undefined) status[key] = given;
  }
  if (typeof value.tool_count === "number" && Number.isFinite(value.tool_count)) status.tool_count = value.tool_count;
  return status;
}

export type ConnectSource = { output: Record<string, unknown>; input: Record<string, unknown>; linkText?: string };

export type ConnectView = { host?: string; title: string; expiry: { expired: boolean; text: string }; state: string };

/** What the card shows, from the last status and what the call or the link said. */
export function connectView(status: ConnectStatus | undefined, source: ConnectSource, now: number = Date.now()): ConnectView {
  const { output, input } = source;
  const provider = CONNECT_PROVIDERS[text(output.provider) ?? text(input.provider) ?? ""];
  let host: string | undefined;
  if (status?.host !== undefined) host = status.host;
  else if (text(output.host) !== undefined) host = text(output.host);
  else host = hostOf(status?.service ?? text(output.server_url) ?? text(input.server_url)) ?? provider?.host;
  const hostName = host ? host.replace(/^(mcp|api|auth)\./i, "").split(".")[0] : undefined;
  const title =
    [status?.connected_asset_name, status?.label, text(output.label), source.linkText, provider?.label, hostName].find((value) => filled(value)) ??
    "Account";
  const expiry = expiryText(status?.expires_at ?? text(output.expires_at), now);
  const given = status?.status ?? "pending";
  return { host: host || undefined, title, expiry, state: given === "pending" && expiry.expired ? "expired" : given };
}

export type ConnectTarget = { token: string; link: string; statusBase: string };

/**
 * Where the card sends the person and asks for status. A link from the agent's call counts only
 * when it resolves to a connection page of the service itself; anything else (another host, a
 * look-alike page) is replaced by the service's own page for the token.
 */
export function connectTarget(given: { token?: string; url?: string; fromCall: boolean }, output: Record<string, unknown>, conversationBase: string, serviceBase: string): ConnectTarget {
  const token = given.token ?? text(output.token) ?? "";
  const base = conversationBase || serviceBase;
  const ownPage = token && base ? `${base}/connect/${encodeURIComponent(token)}` : "";
  let link = given.url ?? text(output.url) ?? "";
  if (given.fromCall && link) {
    let resolved = "";
    try {
      resolved = new URL(link, base || undefined).href;
    } catch {
      resolved = "";
    }
    link = resolved && connectLink(resolved, base) ? resolved : ownPage;
  } else if (!link) link = ownPage;
  else if (link.startsWith("/") && base) link = `${base}${link}`;
  let statusBase = conversationBase;
  if (!statusBase) {
    try {
      statusBase = new URL(link).origin;
    } catch {
      statusBase = "";
    }
  }
  return { token, link, statusBase };
}

export const statusAddress = (statusBase: string, token: string): string => `${statusBase}/connect/${encodeURIComponent(token)}/status`;
