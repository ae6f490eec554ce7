// The service's base address and the session token. Both are read on every request, so a
// change takes effect on the next one while requests in flight keep what they were sent with.

const SERVER_KEY = "tovrel.server";
const TOKEN_KEY = "tovrel.token";

function stripOneSlash(address: string): string {
  return address.endsWith("/") ? address.slice(0, -1) : address;
}

/**
 * The built-in service address, a deployment setting of the build (`VITE_TOVREL_SERVER`). A build
 * that a service started on a port of its own choosing serves (each flow worker's dev-service)
 * cannot know that port, so `{port}` in the setting stands for the port the page was served from.
 */
export const DEFAULT_SERVER = stripOneSlash(
  ((import.meta.env.VITE_TOVREL_SERVER as string | undefined) || "https://tovrel.app").replace("{port}", () => window.location.port),
);

let publicSession = false;
let demoSession = false;

export const DEMO_UNAVAILABLE = "Not available in the demo.";
let userId: string | null = null;

export function getServerBase(): string {
  return localStorage.getItem(SERVER_KEY) || DEFAULT_SERVER;
}

export function setServerBase(address: string): void {
  localStorage.setItem(SERVER_KEY, stripOneSlash(address));
}

export function getSessionToken(): string | null {
  if (publicSession) return null;
  return localStorage.getItem(TOKEN_KEY) || null;
}

export function setSessionToken(token: string): void {
  localStorage.setItem(TOKEN_KEY, token);
}

export function clearSessionToken(): void {
  localStorage.removeItem(TOKEN_KEY);
}

/** A public share page never sends the stored token, whatever is in storage. */
export function markPublicSession(): void {
  publicSession = true;
}

/** The demo reaches no service: from then on every service call fails at once and sends nothing. */
export function markDemoSession(): void {
  demoSession = true;
  publicSession = true;
}

export function isDemoSession(): boolean {
  return demoSession;
}

/** Throws the demo's refusal before anything is sent. */
export function refuseInDemo(): void {
  if (demoSession) throw new Error(DEMO_UNAVAILABLE);
}

/**
 * Every request the client sends itself goes through here, so the demo's fence holds for all of
 * them: in the demo it fails at once, as a network failure would, and nothing leaves the page.
 */
export function serviceFetch(...request: Parameters<typeof fetch>): Promise<Response> {
  if (demoSession) return Promise.reject(new Error(DEMO_UNAVAILABLE));
  // eslint-disable-next-line no-restricted-globals -- the one place that calls the network
  return fetch(...request);
}

export function currentUserId(): string | null {
  return userId;
}

export function setCurrentUserId(id: string | null): void {
  userId = id;
}
