import { seg, serviceResponse } from "./apiFetch";
import { getServerBase } from "./server";
import type { Arrival, Scene } from "./types";

/** The live stores' own JSON request: never shared, and only the two standard headers. */
export async function liveFetch<T = unknown>(path: string, init: RequestInit = {}): Promise<T> {
  const res = await serviceResponse(path, { ...init, auth: true, headers: { "Content-Type": "application/json" } });
  return (await res.json()) as T;
}

export const arrivalsApi = {
  list: async (): Promise<Arrival[]> => (await liveFetch<{ arrivals: Arrival[] }>("/api/me/arrivals")).arrivals,
  markSeen: (id: string) => liveFetch(`/api/me/arrivals/${seg(id)}/seen`, { method: "POST" }),
};

/** The user's worlds, recomputed by the service. */
export const refreshWorlds = (): Promise<Scene[]> => liveFetch<Scene[]>("/api/worlds?refresh=1");

/** The address of an event stream; streams cannot carry headers, so the token rides in the query. */
export function streamUrl(path: string, params: Record<string, string | null | undefined>): string {
  const query = new URLSearchParams();
  for (const [name, value] of Object.entries(params)) if (value) query.set(name, value);
  return `${getServerBase()}${path}?${query}`;
}
