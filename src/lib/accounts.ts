import { isDesktopHost } from "./host";
import { openLocation } from "./navigation";
import { noteSignInStarted } from "./signInStarted";
import { clearSessionToken, DEFAULT_SERVER, getServerBase, getSessionToken, serviceFetch, setServerBase, setSessionToken } from "./server";
import type { User } from "./types";

// The account list: each successful sign-in records the account, signing out removes it, and
// adding a server leaves a placeholder until someone signs in there. Switching or adding reloads
// the page, so every module state starts fresh on the new server.

export type Account = { server: string; userId: string; name: string; email: string; token?: string };

const ACCOUNTS_KEY = "tovrel.accounts";

export function readAccounts(): Account[] {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(ACCOUNTS_KEY) ?? "[]");
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (entry: unknown): entry is Account =>
        entry !== null && typeof entry === "object" && typeof (entry as { server?: unknown }).server === "string",
    );
  } catch {
    return [];
  }
}

export function writeAccounts(list: Account[]): void {
  try {
    localStorage.setItem(ACCOUNTS_KEY, JSON.stringify(list));
  } catch {
    // The list is a convenience; a full store must not break sign-in.
  }
}

export function recordAccount(user: User): void {
  const server = getServerBase();
  const others = readAccounts().filter((entry) => !(entry.server === server && (entry.userId === user.id || entry.userId === "")));
  const entry: Account = { server, userId: user.id, name: user.name || user.email, email: user.email };
  const token = getSessionToken();
  if (token) entry.token = token;
  writeAccounts([entry, ...others]);
}

export function removeAccount(server: string, userId: string): void {
  writeAccounts(readAccounts().filter((entry) => !(entry.server === server && entry.userId === userId)));
}

export const CLOUD_NAME = "Tovrel Cloud";

function placeholderFor(server: string): Account {
  return { server, userId: "", name: serverName(server), email: "" };
}

/** The list the account switcher shows. */
export function listAccounts(offerCloud: boolean = true): Account[] {
  const list = readAccounts();
  if (offerCloud) return list.some((entry) => entry.server === DEFAULT_SERVER) ? list : [...list, placeholderFor(DEFAULT_SERVER)];
  if (getServerBase() === DEFAULT_SERVER) return list;
  return list.filter((entry) => entry.server !== DEFAULT_SERVER);
}

export function isCurrentAccount(entry: Account, userId: string): boolean {
  return entry.server === getServerBase() && entry.userId === userId;
}

function originOf(address: string): string | null {
  try {
    const origin = new URL(address).origin;
    return origin === "null" ? null : origin;
  } catch {
    return null;
  }
}

function isPageOrigin(address: string): boolean {
  return originOf(address) === window.location.origin;
}

export function switchAccount(entry: Account): void {
  if (!isDesktopHost() && !isPageOrigin(entry.server)) {
    openLocation(`${entry.server}/`);
    return;
  }
  setServerBase(entry.server);
  if (entry.token) setSessionToken(entry.token);
  else clearSessionToken();
  openLocation("/");
}

/** A typed server as a base address: trimmed, no trailing "/", https unless it says http. */
export function normalizeServerAddress(text: string): string {
  const trimmed = text.trim().replace(/\/+$/, "");
  if (trimmed === "") throw new Error("Enter a server's address");
  return /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
}

export const SERVER_CHECK_MS = 8_000;

/** Passes only when the address answers its health check with status "ok". */
export async function checkServer(address: string): Promise<void> {
  const refuse = () => new Error(`No Tovrel server answers at ${serverName(address)}`);
  let status: unknown;
  try {
    const res = await serviceFetch(`${address}/health`, { signal: AbortSignal.timeout(SERVER_CHECK_MS) });
    if (!res.ok) throw refuse();
    status = ((await res.json()) as { status?: unknown } | null)?.status;
  } catch {
    throw refuse();
  }
  if (status !== "ok") throw refuse();
}

/** Checks a server, keeps a placeholder for it, and opens its sign-in. */
export async function addAccount(text: string, defaultServer?: string | null): Promise<void> {
  const address = normalizeServerAddress(text.trim() === "" ? (defaultServer ?? "") : text);
  await checkServer(address);
  const list = readAccounts();
  if (!list.some((entry) => entry.server === address)) writeAccounts([...list, placeholderFor(address)]);
  if (isDesktopHost()) {
    setServerBase(address);
    clearSessionToken();
    openLocation("/");
    return;
  }
  // On this page's own server the sign-in comes back here, as a hand-back this tab asked for.
  if (isPageOrigin(address)) noteSignInStarted();
  openLocation(isPageOrigin(address) ? "/login" : `${address}/login`);
}

/** The embedded account page for an address such as "?tab=billing#plan" (or "1" for the default page). */
export function accountPageUrl(address: string): string {
  const base = getServerBase().replace(/\/$/, "");
  const url = new URL(`${base}/account`);
  if (address !== "" && address !== "1") {
    const hashAt = address.indexOf("#");
    const query = hashAt >= 0 ? address.slice(0, hashAt) : address;
    url.search = new URLSearchParams(query.startsWith("?") ? query.slice(1) : query).toString();
    if (hashAt >= 0) url.hash = address.slice(hashAt);
  }
  url.searchParams.delete("embed");
  url.searchParams.delete("token");
  url.searchParams.set("embed", "1");
  const token = getSessionToken();
  // The account page reads the session from its address only when it cannot share this page's storage.
  if (token && url.origin !== window.location.origin) url.searchParams.set("token", token);
  return url.href;
}

export function serverOrigin(): string | null {
  return originOf(getServerBase());
}

/** A server's display name: the cloud's own name, else its host and port, else the text itself. */
export function serverName(server: string): string {
  if (server === DEFAULT_SERVER || server === `${DEFAULT_SERVER}/`) return CLOUD_NAME;
  try {
    const host = new URL(server).host;
    return host || server;
  } catch {
    return server;
  }
}

const BLUEPRINT_ID = /^[a-z0-9-]{1,60}$/;
const SETUP_TOKEN = /^[A-Za-z0-9_-]{1,2000}$/;

function paramOf(address: string, name: string): string | null {
  try {
    return new URL(address, window.location.href).searchParams.get(name);
  } catch {
    return null;
  }
}

export function blueprintIdFrom(address: string): string | null {
  const id = paramOf(address, "blueprint");
  return id !== null && BLUEPRINT_ID.test(id) ? id : null;
}

export function setupTokenFrom(address: string): string | null {
  const token = paramOf(address, "setup");
  return token !== null && SETUP_TOKEN.test(token) ? token : null;
}

const ATTEMPT_ID = /^[a-f0-9-]{36}$/;

/** The request id of a blueprint copy: the same across retries and reloads until it succeeds. */
export function blueprintAttempt(userId: string, blueprintId: string): { requestId: string; clear: () => void } {
  const key = `tovrel.blueprint-attempt:${userId}:${blueprintId}`;
  let requestId: string | null = null;
  try {
    requestId = sessionStorage.getItem(key);
  } catch {
    // Without session storage each attempt is new.
  }
  if (requestId === null || !ATTEMPT_ID.test(requestId)) {
    requestId = crypto.randomUUID();
    try {
      sessionStorage.setItem(key, requestId);
    } catch {
      // As above.
    }
  }
  return {
    requestId,
    clear: () => {
      try {
        sessionStorage.removeItem(key);
      } catch {
        // Nothing stored, nothing to clear.
      }
    },
  };
}
