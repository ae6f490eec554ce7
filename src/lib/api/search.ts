import { apiFetch, postForm } from "../apiFetch";
import type { AddressTarget } from "../types";
import { get, send, seg, q } from "./request";

function searchIn(path: string) {
  return (query: string, signal?: AbortSignal): Promise<unknown[]> => {
    const text = query.trim();
    if (text === "") return Promise.resolve([]);
    return get<unknown[]>(`${path}?q=${q(text)}`, signal);
  };
}

export const searchApi = {
  search: searchIn("/api/search"),
  inside: searchIn("/api/search/inside"),
  related: searchIn("/api/search/related"),
  recordSession: (body: Record<string, unknown>) =>
    apiFetch("/api/search/sessions", {
      method: "POST",
      auth: true,
      keepalive: true,
      body: JSON.stringify({ ...body, client: "desktop" }),
    }),
};

export const usageApi = {
  fetch: ({ scope, id, period = "month", breakdown = "none" }: { scope: string; id: string; period?: string; breakdown?: string }) =>
    get(`/api/usage?${new URLSearchParams({ scope, id, period, breakdown })}`),
};

export function recordingFileName(type: string): string {
  if (type.includes("webm")) return "voice.webm";
  if (type.includes("ogg")) return "voice.ogg";
  if (type.includes("mp4")) return "voice.mp4";
  return "voice.wav";
}

export const transcribeApi = {
  async audio(recording: Blob, orgId?: string | null): Promise<string> {
    const form = new FormData();
    form.append("audio", recording, recordingFileName(recording.type));
    if (orgId) form.append("orgId", orgId);
    const answer = await postForm<{ transcript?: string; error?: string }>("/api/transcribe", form);
    if (answer.error) throw new Error(answer.error);
    return answer.transcript ?? "";
  },
};

export const addressApi = {
  open: (reference: string) => get<AddressTarget>(`/api/address?ref=${q(reference)}`),
  onSharePage: ({ sceneId, token }: { sceneId: string; token: string }, reference: string) =>
    apiFetch<AddressTarget>(`/api/share/scene/${seg(sceneId)}/${seg(token)}/address?ref=${q(reference)}`),
};

export const iconsApi = {
  list: (type = "scene") => apiFetch(`/api/icons?type=${q(type)}`),
  recordSearch: (body: Record<string, unknown>) => send("POST", "/api/icons/searches", { ...body, client: "desktop" }),
  drawEnabled: (sceneId: string) => get(`/api/icons/draw?sceneId=${q(sceneId)}`),
  toReview: (sceneId: string) => get(`/api/icons/drawn?sceneId=${q(sceneId)}`),
  review: (id: string, body: Record<string, unknown>) => send("POST", `/api/icons/drawn/${seg(id)}/review`, body),
  draw: (sceneId: string, query: string) => send("POST", "/api/icons/draw", { sceneId, query }),
  suggest: (name: string, type: string) => send("POST", "/api/suggest-icon", { name, type }),
};
