import { apiFetch, seg } from "../apiFetch";

// Every operation of the API objects sends the session token unless it says otherwise.

export const get = <T = unknown>(path: string, signal?: AbortSignal): Promise<T> =>
  apiFetch<T>(path, signal ? { auth: true, signal } : { auth: true });

/** A request with a JSON body; `undefined` sends no body at all. */
export const send = <T = unknown>(method: string, path: string, body?: unknown): Promise<T> =>
  apiFetch<T>(path, body === undefined ? { method, auth: true } : { method, auth: true, body: JSON.stringify(body) });

/** Copies the keys whose value is set (not undefined or null). */
export function onlySet(entries: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(entries)) if (value !== undefined && value !== null) out[key] = value;
  return out;
}

export const q = (value: string | number): string => encodeURIComponent(String(value));

export { seg };
