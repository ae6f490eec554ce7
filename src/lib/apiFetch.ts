import { getServerBase, getSessionToken, serviceFetch } from "./server";

export type ApiOptions = Omit<RequestInit, "headers"> & {
  /** Send the session token as a bearer credential when one exists. */
  auth?: boolean;
  headers?: HeadersInit;
};

// Identical reads in flight share one request; nothing is kept after it settles.
const inFlight = new Map<string, Promise<unknown>>();

/** The error for a non-2xx answer: its body text, else "{status} {statusText}". */
export async function failedAnswer(res: Response): Promise<Error> {
  let text: string;
  try {
    text = await res.text();
  } catch {
    text = res.statusText;
  }
  return new Error(text || `${res.status} ${res.statusText}`);
}

export async function jsonAnswer<T>(res: Response): Promise<T> {
  if (!res.ok) throw await failedAnswer(res);
  return (await res.json()) as T;
}

export function apiFetch<T = unknown>(path: string, options: ApiOptions = {}): Promise<T> {
  const { auth, headers: callerHeaders, ...init } = options;
  const method = init.method ?? "GET";
  const url = getServerBase() + path;
  const shareable = method.toUpperCase() === "GET" && init.body == null && !init.signal;
  if (shareable) {
    const pending = inFlight.get(url);
    if (pending) return pending as Promise<T>;
  }

  const headers = new Headers(callerHeaders);
  headers.set("Content-Type", "application/json");
  const token = auth ? getSessionToken() : null;
  if (token) headers.set("Authorization", `Bearer ${token}`);

  const result = serviceFetch(url, { ...init, method, headers })
    .then((res) => jsonAnswer<T>(res))
    .finally(() => {
      if (inFlight.get(url) === result) inFlight.delete(url);
    });
  if (shareable) inFlight.set(url, result);
  return result;
}

/** A multipart POST: the form encoder sets the content type and its boundary. */
export async function postForm<T = unknown>(path: string, form: FormData): Promise<T> {
  const headers = new Headers();
  const token = getSessionToken();
  if (token) headers.set("Authorization", `Bearer ${token}`);
  const res = await serviceFetch(getServerBase() + path, { method: "POST", body: form, headers });
  return jsonAnswer<T>(res);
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
