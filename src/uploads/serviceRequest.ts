// Requests of the upload steps to the service, with the address and token of their target rather
// than the stored ones, and the service's refusal turned into one readable message.
import { serviceFetch } from "../lib/server";

export type ServiceTarget = { baseUrl: string; authToken: string | null };

/** Long error pages are cut so a message stays readable and a log entry stays small. */
const MAX_BODY_TEXT = 500;

export function serviceHeaders(target: ServiceTarget): Record<string, string> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (target.authToken) headers.Authorization = `Bearer ${target.authToken}`;
  return headers;
}

/** The message of a refusal: the service's `error`, else its body text, else the fallback and the status. */
export async function refusalMessage(response: Response, fallback: string): Promise<string> {
  const text = (await response.text().catch(() => "")).trim();
  if (text) {
    try {
      const parsed = JSON.parse(text) as unknown;
      const error = (parsed as { error?: unknown } | null)?.error;
      if (typeof error === "string" && error) return error.slice(0, MAX_BODY_TEXT);
    } catch {
      // Not JSON: the text itself says what went wrong.
    }
    return text.slice(0, MAX_BODY_TEXT);
  }
  return `${fallback} (${response.status})`;
}

export async function postToService<T>(target: ServiceTarget, path: string, body: unknown, fallback: string): Promise<T> {
  const response = await serviceFetch(`${target.baseUrl}${path}`, {
    method: "POST",
    headers: serviceHeaders(target),
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(await refusalMessage(response, fallback));
  return (await response.json()) as T;
}

/** Error text of anything thrown: its message, else its text form. */
export const errorText = (error: unknown): string => (error instanceof Error ? error.message : String(error));
