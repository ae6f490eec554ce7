import { DEFAULT_SERVER, getServerBase, getSessionToken } from "./server";
import type { User } from "./types";

// The account list as sign-in needs it: each successful sign-in records the account, signing
// out removes it. The switcher and add-account screens come with the account screens.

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
