import { blueprintIdFrom } from "./accounts";
import { setServerBase } from "./server";
import { isHttpAddress } from "./signIn";

const HANDOFF_PARAMS = ["token", "error", "linked", "server"];

export type Handoff = { token?: string; error?: string };

/**
 * Takes the sign-in hand-back out of the address. A `server` is believed only together with a
 * `token` from the same hand-back: a link carrying only `server` must not redirect this
 * client's requests, with the stored session token, to another host. Only an http or https
 * `server` is taken, as in the self-hosted server field.
 */
export function takeUrlHandoff(): Handoff {
  const params = new URLSearchParams(window.location.search);
  const token = params.get("token");
  const error = params.get("error");
  const server = params.get("server");
  if (token === null && error === null && server === null) return {};
  if (server !== null && token && isHttpAddress(server)) setServerBase(server);
  for (const name of HANDOFF_PARAMS) params.delete(name);
  const query = params.toString();
  window.history.replaceState({}, "", window.location.pathname + (query ? `?${query}` : "") + window.location.hash);
  const handoff: Handoff = {};
  if (token !== null) handoff.token = token;
  if (error !== null) handoff.error = error;
  return handoff;
}

/** The service's own sign-in page for a browser without a session (relative: same origin). */
export function loginRedirectUrl(error?: string | null): string {
  const here = window.location.pathname + window.location.search + window.location.hash;
  const target = blueprintIdFrom(window.location.href) ? "/signup" : "/login";
  const params = new URLSearchParams();
  if (here !== "/home") params.set("returnTo", here);
  if (error) params.set("error", error);
  const query = params.toString();
  return query ? `${target}?${query}` : target;
}
