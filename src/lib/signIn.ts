import { blueprintIdFrom, setupTokenFrom } from "./accounts";
import { getServerBase, serviceFetch } from "./server";

// The sign-in methods a server may offer, the addresses of its sign-in pages for a browser, and
// the developer sign-in of a server on this machine.

export type SignInProvider = { id: "tovrel" | "apple" | "google" | "microsoft" | "github"; label: string; flag: string };
export type SignInMethod = SignInProvider["id"] | "email";

export const SIGN_IN_PROVIDERS: readonly SignInProvider[] = [
  { id: "tovrel", label: "Continue with Tovrel", flag: "tovrelSignIn" },
  { id: "apple", label: "Continue with Apple", flag: "appleWebSignIn" },
  { id: "google", label: "Continue with Google", flag: "googleSignIn" },
  { id: "microsoft", label: "Continue with Microsoft", flag: "microsoftSignIn" },
  { id: "github", label: "Continue with GitHub", flag: "githubSignIn" },
];

const SIGN_IN_PATHS: Record<SignInMethod, string> = {
  tovrel: "/auth/tovrel/signin",
  apple: "/auth/apple/signin",
  google: "/auth/google/signin",
  microsoft: "/auth/microsoft/signin",
  github: "/auth/github",
  email: "/login",
};

/** The answer of GET {server}/api/config; {} when it could not be read. */
export type ServerConfig = Record<string, unknown>;

export type SignInOptions = { offered: SignInProvider[]; byEmail: boolean; openSignUp: boolean };

export const DEFAULT_SIGN_IN_OPTIONS: SignInOptions = { offered: [], byEmail: true, openSignUp: true };

export function signInOptionsOf(config: ServerConfig): SignInOptions {
  return {
    offered: SIGN_IN_PROVIDERS.filter((provider) => config[provider.flag] === true),
    byEmail: config.emailSignIn === true || config.passwordSignIn !== false,
    openSignUp: config.openSignUp !== false,
  };
}

export function withoutTrailingSlash(address: string): string {
  return address.endsWith("/") ? address.slice(0, -1) : address;
}

/**
 * Whether a typed server address may become the base address. Only http and https: the base
 * address receives the session token and, in a browser, becomes the page's next location, so a
 * "javascript:" or "file:" text must never get there.
 */
export function isHttpAddress(text: string): boolean {
  if (!/^https?:\/\/\S+$/i.test(text)) return false;
  try {
    const url = new URL(text);
    return (url.protocol === "http:" || url.protocol === "https:") && url.hostname !== "";
  } catch {
    return false;
  }
}

export const SERVER_ADDRESS_ERROR = "Server URL must begin with http:// or https://";

const DEV_SIGN_IN_SERVER = /^https?:\/\/(localhost|127\.0\.0\.1)(:\d+)?\/?$/;

/** The developer sign-in exists only on a server running on this machine. */
export function offersDevSignIn(server: string): boolean {
  return DEV_SIGN_IN_SERVER.test(server);
}

function jsonObjectOf(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** Reads a server's sign-in configuration without a token; anything that fails reads as {}. */
export async function fetchServerConfig(server: string): Promise<ServerConfig> {
  if (!isHttpAddress(server)) return {};
  try {
    const res = await serviceFetch(`${withoutTrailingSlash(server)}/api/config`);
    if (!res.ok) return {};
    return jsonObjectOf(await res.json());
  } catch {
    return {};
  }
}

/** Signs in as the local server's developer user; fails with the message to show after "Dev login: ". */
export async function devSignIn(server: string): Promise<string> {
  const res = await serviceFetch(`${withoutTrailingSlash(server)}/dev/login`, { method: "POST" });
  let body: Record<string, unknown> = {};
  try {
    body = jsonObjectOf(await res.json());
  } catch {
    // Not JSON: the status code stands for the reason.
  }
  if (res.ok && typeof body.token === "string") return body.token;
  throw new Error(typeof body.error === "string" ? body.error : String(res.status));
}

/** The address to come back to after signing in: only the blueprint parameters survive. */
export function signInReturnUrl(address: string): string {
  const url = new URL(address, window.location.href);
  const blueprint = blueprintIdFrom(url.href);
  const setup = blueprint ? setupTokenFrom(url.href) : null;
  url.search = "";
  url.hash = "";
  if (blueprint) url.searchParams.set("blueprint", blueprint);
  if (setup) url.searchParams.set("setup", setup);
  return url.href;
}

function sameOrigin(a: string, b: string): boolean {
  try {
    const origin = new URL(a).origin;
    return origin !== "null" && origin === new URL(b).origin;
  } catch {
    return false;
  }
}

/** The service's own sign-in page for a browser. */
export function browserSignInUrl(method: SignInMethod): string {
  const returnTo = signInReturnUrl(window.location.href);
  const base = getServerBase();
  const query = new URLSearchParams();
  if (method === "email") {
    if (sameOrigin(returnTo, base)) {
      const target = new URL(returnTo);
      query.set("returnTo", target.pathname + target.search);
    }
    return `${base}/login?${query}`;
  }
  query.set("client", "web");
  query.set("returnTo", returnTo);
  return `${base}${SIGN_IN_PATHS[method]}?${query}`;
}
