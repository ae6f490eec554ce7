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
