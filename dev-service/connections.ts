// One-time connection pages: the page where a person authorizes an outside account for the
// workspace, and its status, which the conversation's connect card asks with the token alone.
import type { Env as HonoEnv, Hono } from "hono";
import { escapeHtml } from "./loginPage.ts";
import type { Json } from "./records.ts";
import { BadRequest, NotFound } from "./store.ts";

interface Connection {
  token: string;
  provider: string;
  label: string;
  status: "pending" | "connected" | "expired" | "error";
  host?: string;
  service?: string;
  expiresAt?: string;
  connectedName: string;
  toolCount: number;
  error?: string;
}

const TOKEN = /^[A-Za-z0-9_-]{8,}$/;
const STATUSES = ["pending", "connected", "expired", "error"] as const;
const optionalText = (value: unknown, name: string): string | undefined => {
  if (value === undefined) return undefined;
  if (typeof value !== "string") throw new BadRequest(`${name} must be text`);
  return value;
};

export class ConnectionArea {
  private connections = new Map<string, Connection>();

  reset(): void {
    this.connections.clear();
  }

  /** Sets a connection as a test needs it: its provider, label, state, expiry and what it brings. */
  set(spec: Json): { token: string } {
    const { token } = spec;
    if (typeof token !== "string" || !TOKEN.test(token)) throw new BadRequest("token must be 8 or more letters, digits, _ or -");
    const status = spec.status ?? "pending";
    if (!STATUSES.includes(status as Connection["status"])) throw new BadRequest("status is pending, connected, expired or error");
    const expiresAt = optionalText(spec.expires_at, "expires_at");
    if (expiresAt !== undefined && Number.isNaN(Date.parse(expiresAt))) throw new BadRequest("expires_at must be an ISO time");
    if (spec.tool_count !== undefined && !Number.isInteger(spec.tool_count)) throw new BadRequest("tool_count must be a whole number");
    const provider = optionalText(spec.provider, "provider") ?? "slack";
    this.connections.set(token, {
      token,
      provider,
      label: optionalText(spec.label, "label") ?? provider,
      status: status as Connection["status"],
      host: optionalText(spec.host, "host"),
      service: optionalText(spec.service, "service"),
      expiresAt,
      connectedName: optionalText(spec.connected_asset_name, "connected_asset_name") ?? `${provider} account`,
      toolCount: (spec.tool_count as number | undefined) ?? 0,
      error: optionalText(spec.error, "error"),
    });
    return { token };
  }

  private get(token: string): Connection {
    const connection = this.connections.get(token);
    if (!connection) throw new NotFound("connection link not found");
    if (connection.status === "pending" && connection.expiresAt && Date.parse(connection.expiresAt) <= Date.now()) connection.status = "expired";
    return connection;
  }

  status(token: string): Json {
    const c = this.get(token);
    const answer: Json = { status: c.status, label: c.label };
    if (c.host !== undefined) answer.host = c.host;
    if (c.service !== undefined) answer.service = c.service;
    if (c.expiresAt !== undefined) answer.expires_at = c.expiresAt;
    if (c.error !== undefined) answer.error = c.error;
    if (c.status === "connected") Object.assign(answer, { connected_asset_name: c.connectedName, tool_count: c.toolCount });
    return answer;
  }

  authorize(token: string): Connection {
    const connection = this.get(token);
    if (connection.status === "pending") connection.status = "connected";
    return connection;
  }

  page(token: string): Connection {
    return this.get(token);
  }
}

function page(title: string, body: string, script = ""): string {
  return `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head>
<body>${body}${script ? `<script>${script}</script>` : ""}</body>
</html>`;
}

export function mountConnections<E extends HonoEnv>(app: Hono<E>, area: ConnectionArea): void {
  app.get("/connect/:token/status", (c) => c.json(area.status(c.req.param("token"))));
  app.get("/connect/:token", (c) => {
    const connection = area.page(c.req.param("token"));
    const label = escapeHtml(connection.label);
    if (connection.status !== "pending") return c.html(page(`Connect ${connection.label}`, `<h1>${label}</h1><p>This link is ${connection.status}.</p>`));
    return c.html(
      page(
        `Connect ${connection.label}`,
        `<h1>Connect ${label}</h1><p>Let this workspace use your ${label} account.</p>` +
          `<form method="post" action="/connect/${encodeURIComponent(connection.token)}/authorize"><button type="submit">Authorize</button></form>`,
      ),
    );
  });
  app.post("/connect/:token/authorize", (c) => {
    const connection = area.authorize(c.req.param("token"));
    // The page that opened this one (when it kept a handle) learns at once; the card also polls.
    const done = 'if (window.opener) window.opener.postMessage({ type: "tovrel:connect-complete" }, "*");';
    return c.html(page("Connected", `<h1>Connected</h1><p>${escapeHtml(connection.label)} is connected. You can close this page.</p>`, done));
  });
}
