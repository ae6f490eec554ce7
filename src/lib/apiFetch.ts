import { getServerBase, getSessionToken, serviceFetch } from "./server";
import { serviceErrorOf } from "./serviceError";

export { ServiceError } from "./serviceError";

/** A request to the service: a path under its address, and whether the session token goes with it. */
export type ServiceInit = Omit<RequestInit, "headers"> & {
  /** Send the session token as a bearer credential when one exists. */
  auth?: boolean;
  headers?: Record<string, string>;
};

export type ApiOptions = ServiceInit;

/**
 * The one road to the service: the service address and the session token are added here, and an
 * answer other than 2xx fails with its `ServiceError`. Callers get the answer itself, for reading
 * a body, a header or a stream.
 */
export async function serviceResponse(path: string, { auth, headers: given, ...init }: ServiceInit = {}): Promise<Response> {
  const headers: Record<string, string> = { ...given };
  const token = auth ? getSessionToken() : null;
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await serviceFetch(getServerBase() + path, { ...init, headers });
  if (!res.ok) throw await serviceErrorOf(res);
  return res;
}

// Identical reads in flight share one request; nothing is kept after it settles.
const inFlight = new Map<string, Promise<unknown>>();

/** A JSON request; identical reads in flight share one answer. */
export function apiFetch<T = unknown>(path: string, options: ApiOptions = {}): Promise<T> {
  const method = options.method ?? "GET";
  const url = getServerBase() + path;
  const shareable = method.toUpperCase() === "GET" && options.body == null && !options.signal;
  if (shareable) {
    const pending = inFlight.get(url);
    if (pending) return pending as Promise<T>;
  }

  const headers = { ...options.headers, "Content-Type": "application/json" };
  const result = serviceResponse(path, { ...options, method, headers })
    .then((res) => res.json() as Promise<T>)
    .finally(() => {
      if (inFlight.get(url) === result) inFlight.delete(url);
    });
  if (shareable) inFlight.set(url, result);
  return result;
}

/** A multipart POST: the form encoder sets the content type and its boundary. */
export async function postForm<T = unknown>(path: string, form: FormData): Promise<T> {
  const res = await serviceResponse(path, { method: "POST", body: form, auth: true });
  return (await res.json()) as T;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}

/** The service's JSON error body carried in a failed request's message, or null. */
export function parseErrorBody(error: unknown): Record<string, unknown> | unknown[] | null {
  try {
    const parsed: unknown = JSON.parse(messageOf(error));
    return parsed !== null && typeof parsed === "object" ? (parsed as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

/** What a screen shows for a failed request: the body's `error`, else the raw message. */
export function errorText(error: unknown): string {
  const body = parseErrorBody(error);
  if (body && !Array.isArray(body)) {
    const text = body.error;
    if (typeof text === "string" && text !== "") return text;
  }
  return messageOf(error);
}

/** Percent-encodes one path segment. */
export const seg = (value: string | number): string => encodeURIComponent(String(value));
