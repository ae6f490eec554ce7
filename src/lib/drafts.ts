import { getServerBase, getSessionToken } from "./server";

// Drafts are kept in local storage under a key that carries a hash of the server and session, so
// a draft written under one account is never offered under another.

/** 32-bit FNV-1a over the UTF-16 code units of the text, as an unsigned number. */
export function fnv1a32(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}

export function draftKeyFor(scope: string | null | undefined): string | null {
  if (!scope) return null;
  const account = `${getServerBase()}|${getSessionToken() ?? ""}`;
  return `desktop:${fnv1a32(account).toString(36)}:${scope}`;
}
