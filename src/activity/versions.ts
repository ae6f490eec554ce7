// Reading and restoring kept versions of a cell, and the pure rules the change view and the
// version history share: layers to restore, background refreshes and runs of one job.
import { isPlainRecord } from "../lib/records";
import { serviceFetch } from "../lib/server";

export type VersionApi = { serverBaseUrl: string; authToken: string | null };

export type VersionFields = { html?: unknown; data?: unknown; fn?: unknown };
export type VersionContent = { fields?: VersionFields | null } & Record<string, unknown>;

export type Version = {
  ref: string;
  commit?: string;
  time: string;
  message: string;
  actor: string;
  actor_name?: string;
  has_content: boolean;
  job_id: string | null;
  job_title?: string;
  job_status?: string;
  job_model?: string;
  job_cost?: number;
};

export type Layer = "html" | "fn" | "value";

export const VERSION_GONE = "That version is older than what's kept, so it can't be shown.";

/** A request body's failure text: the service's own words when it gave some. */
export function errorText(body: unknown, fallback: string): string {
  return isPlainRecord(body) && typeof body.error === "string" && body.error ? body.error : fallback;
}

/**
 * One path segment for an id or version reference. Empty, "." and ".." would move the request to
 * another endpoint once the address is normalised, so they are refused before anything is sent.
 */
export function pathSegment(value: string): string {
  if (value === "" || value === "." || value === "..") throw new Error("That reference can't be read.");
  return encodeURIComponent(value);
}

type RequestRules = {
  /** Send "Content-Type" "application/json" even without a body. */
  alwaysJson?: boolean;
  /** The failure text when the body has no `error` of its own. */
  fallback: (status: number) => string;
  /** A fixed failure text for some answers, whatever the body says. */
  fixed?: (status: number) => string | null;
};

/** Sends one request to the service with the bearer and reads the JSON answer (null when it doesn't parse). */
export async function serviceJson(api: VersionApi, path: string, options: RequestInit, rules: RequestRules): Promise<unknown> {
  const headers: Record<string, string> = {};
  if (api.authToken) headers.Authorization = `Bearer ${api.authToken}`;
  if (rules.alwaysJson || options.body !== undefined) headers["Content-Type"] = "application/json";
  const response = await serviceFetch(`${api.serverBaseUrl}${path}`, { ...options, headers });
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  const fixed = rules.fixed?.(response.status);
  if (fixed) throw new Error(fixed);
  if (!response.ok) throw new Error(errorText(body, rules.fallback(response.status)));
  return body;
}

export function versionsFetch(api: VersionApi, path: string, options: RequestInit = {}): Promise<unknown> {
  return serviceJson(api, path, options, {
    fallback: (status) => `Failed (${status})`,
    fixed: (status) => (status === 404 && !options.method ? VERSION_GONE : null),
  });
}

export const versionPath = (assetId: string, ref: string): string =>
  `/api/assets/${pathSegment(assetId)}/versions/${pathSegment(ref)}`;
export const versionsPath = (assetId: string, limit: number): string =>
  `/api/assets/${pathSegment(assetId)}/versions?limit=${limit}`;
export const restorePath = (assetId: string): string => `/api/assets/${pathSegment(assetId)}/restore`;

/** A value as the change view compares and shows it. */
export function valueText(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    return JSON.stringify(value, null, 2) ?? "";
  } catch {
    return String(value);
  }
}

export function fieldsOf(content: unknown): VersionFields | null {
  if (!isPlainRecord(content) || !isPlainRecord(content.fields)) return null;
  return content.fields;
}

/** The view of one side as text, or null when there is none. */
export function viewOf(content: unknown): string | null {
  const html = fieldsOf(content)?.html;
  return typeof html === "string" ? html : null;
}

/** The layers an undo brings back: only those the change touched and the earlier side holds. */
export function undoLayers(before: unknown, after: unknown): Layer[] {
  const old = fieldsOf(before);
  if (!old) return [];
  const now = fieldsOf(after) ?? {};
  const layers: Layer[] = [];
  const oldView = viewOf(before) ?? "";
  if (oldView !== "" && oldView !== (viewOf(after) ?? "")) layers.push("html");
  if (old.fn !== undefined && old.fn !== null) {
    if (valueText(old.fn) !== valueText(now.fn)) layers.push("fn");
  } else if (old.data !== undefined && old.data !== null) {
    if (valueText(old.data) !== valueText(now.data)) layers.push("value");
  }
  return layers;
}

export function restoreLayersFor(message: string): Layer[] {
  const text = message.toLowerCase();
  if (text.includes("formula") || text.includes("script")) return ["fn"];
  if (text.includes("data") || text.includes("value")) return ["value"];
  return ["html"];
}

export function isBackgroundRefresh(version: Pick<Version, "job_id" | "actor" | "message">): boolean {
  return !version.job_id && version.actor === "system" && /^\d+\s+widgets?\s+enriched$/i.test(String(version.message ?? "").trim());
}

export type Run = {
  jobId: string | null;
  title: string;
  authors: string[];
  status?: string;
  model?: string;
  cost?: number;
  versions: Version[];
};

/** Consecutive versions of one job form one run; the same job after another run starts a new one. */
export function clusterRuns(rows: Version[]): Run[] {
  const runs: Run[] = [];
  for (const version of rows) {
    const jobId = version.job_id ?? null;
    let run = runs[runs.length - 1];
    if (!run || run.jobId !== jobId) {
      run = {
        jobId,
        title: version.job_title || (jobId ? "Untitled run" : "Direct edits"),
        authors: [],
        status: version.job_status,
        model: version.job_model,
        cost: version.job_cost,
        versions: [],
      };
      runs.push(run);
    }
    run.versions.push(version);
    const name = version.actor_name;
    if (name && !run.authors.includes(name)) run.authors.push(name);
  }
  return runs;
}

/** How long ago a version was written, as the history list says it. */
export function versionAge(time: string, now: number): string {
  const written = Date.parse(time);
  if (!Number.isFinite(written)) return "";
  const seconds = Math.max(0, Math.floor((now - written) / 1000));
  if (seconds < 60) return "just now";
  if (seconds < 3_600) return `${Math.floor(seconds / 60)}m ago`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3_600)}h ago`;
  if (seconds < 172_800) return "yesterday";
  return new Date(written).toLocaleDateString(undefined, { month: "short", day: "numeric" });
}
