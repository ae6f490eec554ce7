import { blueprintIdFrom } from "./accounts";
import { getServerBase, setServerBase } from "./server";
import { isHttpAddress, withoutTrailingSlash } from "./signIn";

const HANDOFF_PARAMS = ["token", "error", "linked", "server"];

export type Handoff = { token?: string; error?: string };

// Set in this tab when the client sends the person to sign in; the tab's own storage, so a
// window that content opened never has it.
const SIGN_IN_STARTED_KEY = "tovrel.signInStarted";

/** Remembers that this client sent the person to sign in, so the hand-back's server is theirs. */
export function noteSignInStarted(): void {
  try {
    sessionStorage.setItem(SIGN_IN_STARTED_KEY, "1");
  } catch {
    // Without session storage, a hand-back naming another server is asked about.
  }
}

function takeSignInStarted(): boolean {
  try {
    const started = sessionStorage.getItem(SIGN_IN_STARTED_KEY) !== null;
    sessionStorage.removeItem(SIGN_IN_STARTED_KEY);
    return started;
  } catch {
    return false;
  }
}

/** The plain question asked before a hand-back the person did not start moves the client to another server. */
export function askToUseServer(server: string): boolean {
  return window.confirm(`Sign in to ${server}? This window was opened with a sign-in for that server, which was not started here.`);
}

/**
 * Takes the sign-in hand-back out of the address. A `server` is believed only together with a
 * `token` from the same hand-back: a link carrying only `server` must not redirect this
 * client's requests, with the stored session token, to another host. Only an http or https
 * `server` is taken, as in the self-hosted server field. A hand-back naming a server other than
 * the stored one, when this client started no sign-in, is stored only once the person agrees;
 * refused, neither its server nor its token (which belongs to that server) is kept.
 */
export function takeUrlHandoff(confirmServer: (server: string) => boolean = askToUseServer): Handoff {
  const params = new URLSearchParams(window.location.search);
  const token = params.get("token");
  const error = params.get("error");
  const server = params.get("server");
  if (token === null && error === null && server === null) return {};
  const started = takeSignInStarted();
  for (const name of HANDOFF_PARAMS) params.delete(name);
  const query = params.toString();
  window.history.replaceState({}, "", window.location.pathname + (query ? `?${query}` : "") + window.location.hash);
  let refused = false;
  if (server !== null && token && isHttpAddress(server)) {
    const other = withoutTrailingSlash(server) !== getServerBase();
    if (!other || started || confirmServer(withoutTrailingSlash(server))) setServerBase(server);
    else refused = true;
  }
  const handoff: Handoff = {};
  if (token !== null && !refused) handoff.token = token;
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
