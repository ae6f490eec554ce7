import { getServerBase, getSessionToken } from "./server";

// Service pages that read the session token from their own address, because they are the peer
// that needs it. These addresses are opened or framed, never shown, logged, stored or copied.

/** The address of the service's billing page; none unless the base is a web address. */
export function creditsUrl(baseUrl: string | null | undefined, authToken?: string | null, sceneId?: string | null): string | null {
  const base = baseUrl ?? "";
  try {
    const protocol = new URL(base).protocol;
    if (protocol !== "http:" && protocol !== "https:") return null;
  } catch {
    return null;
  }
  const query = new URLSearchParams();
  if (authToken) query.set("token", authToken);
  if (sceneId) query.set("scene_id", sceneId);
  const search = query.toString();
  return `${base}/account${search ? `?${search}` : ""}`;
}

/** The billing page for the signed-in person, for a scene when one is named. */
export function billingPageUrl(sceneId?: string | null): string | null {
  return creditsUrl(getServerBase(), getSessionToken(), sceneId);
}

export type ChatPageKind = "v2-job" | "v2-chat";

export type ChatPageContext = { base: string; token: string | null; programMode: string | null };

/** The service's chat page. The token rides in the address because the page signs in with it. */
export function chatPageUrl(kind: ChatPageKind, id: string, theme: "light" | "dark", context: ChatPageContext): string {
  const query = new URLSearchParams();
  if (context.token) query.set("apiKey", context.token);
  query.set("embed", "1");
  query.set("theme", theme);
  query.set("reading", "1");
  if (context.programMode !== null) query.set("program_mode", context.programMode);
  return `${context.base}/${kind}/${encodeURIComponent(id)}?${query.toString()}`;
}

/** The job page for the sheet's frame, signed in as the person. */
export function jobPageUrl(kind: ChatPageKind, id: string, theme: "light" | "dark", programMode: string | null): string {
  return chatPageUrl(kind, id, theme, { base: getServerBase(), token: getSessionToken(), programMode });
}

/** The origin of the service's own pages, for talking to their frames; empty when the address is unreadable. */
export function serviceOrigin(): string {
  try {
    return new URL(getServerBase()).origin;
  } catch {
    return "";
  }
}
