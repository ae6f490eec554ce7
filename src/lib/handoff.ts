import { blueprintIdFrom } from "./accounts";
import { isPlainRecord } from "./records";
import { ServiceError, serviceResponse } from "./apiFetch";
import { getServerBase, getSessionToken, setServerBase } from "./server";
import { isHttpAddress, withoutTrailingSlash } from "./signIn";
import { noteSignInStarted, signInStartedHere, takeSignInStarted } from "./signInStarted";
import type { User } from "./types";

const HANDOFF_PARAMS = ["token", "error", "linked", "server"];

export type Handoff = { token?: string; error?: string };

export { noteSignInStarted };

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

/** Who a token signs in as on the current server; "refused" when the service turned it away, null when that could not be learnt. */
async function whoIs(token: string): Promise<User | "refused" | null> {
  try {
    const answer = await serviceResponse("/auth/me", { headers: { Authorization: `Bearer ${token}` } });
    const user: unknown = await answer.json();
    return isPlainRecord(user) && typeof user.id === "string" ? (user as User) : null;
  } catch (error) {
    return error instanceof ServiceError && (error.status === 401 || error.status === 403) ? "refused" : null;
  }
}

// The account's own words, on one line and cut short: a name with line breaks in it could make
// the question seem to say something else.
function oneLine(value: unknown): string {
  const text = typeof value === "string" ? value.replace(/\s+/g, " ").trim() : "";
  return text.length > 80 ? `${text.slice(0, 79)}…` : text;
}

function accountName(user: User): string {
  const name = oneLine(user.name);
  const email = oneLine(user.email);
  return name && email ? `${name} (${email})` : name || email || oneLine(user.id);
}

/** The plain question asked before a hand-back nobody here started replaces the session of another account. */
export function askToSwitchAccount(incoming: User, current: User | null): boolean {
  const keep = current ? ` Cancel keeps you signed in as ${accountName(current)}.` : "";
  return window.confirm(
    `Switch to ${accountName(incoming)}? This window was opened with a sign-in for that account, which was not started here.${keep}`,
  );
}

/**
 * Whether a hand-back's token that this tab did not ask for may replace the stored session. It
 * may when no valid session is stored (none at all, or one the service turns away) or when the
 * token is the same person's; it may not when the service does not take the token or cannot say
 * whose it is; otherwise the person is asked, with the account named, and decides.
 */
export async function mayReplaceSession(
  token: string,
  confirmAccount: (incoming: User, current: User | null) => boolean = askToSwitchAccount,
): Promise<boolean> {
  const stored = getSessionToken();
  if (!stored || stored === token) return true;
  const current = await whoIs(stored);
  if (current === "refused") return true;
  const incoming = await whoIs(token);
  if (incoming === "refused" || incoming === null) return false;
  if (current !== null && incoming.id === current.id) return true;
  return confirmAccount(incoming, current);
}

export type HandoffQuestions = {
  server?: (server: string) => boolean;
  account?: (incoming: User, current: User | null) => boolean;
};

/**
 * The hand-back the signed-in gate may use: `takeUrlHandoff`, and then a token that neither this
 * tab's own sign-in nor the person's yes to its server vouches for is kept only when
 * `mayReplaceSession` allows it. A link that content or anyone else made can carry a token, and
 * taking it would move every tab of this client into that account without a word.
 */
export async function acceptUrlHandoff(questions: HandoffQuestions = {}): Promise<Handoff> {
  const started = signInStartedHere();
  const askServer = questions.server ?? askToUseServer;
  let agreedToServer = false;
  const handoff = takeUrlHandoff((server) => (agreedToServer = askServer(server)));
  if (!handoff.token || started || agreedToServer) return handoff;
  if (await mayReplaceSession(handoff.token, questions.account)) return handoff;
  return handoff.error === undefined ? {} : { error: handoff.error };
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
