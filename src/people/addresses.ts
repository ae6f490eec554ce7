// One e-mail grammar for the members editor and for sending a cell: the whole text must be one
// address, so "hello ada@x.io please" is never taken for an invite.
const ADDRESS = /^[^\s@<>()",;:]+@[a-z0-9-]+(\.[a-z0-9-]+)+$/;
const BRACKETED = /^([\s\S]*)<([^<>]*)>$/;

export const isEmailAddress = (text: string): boolean => ADDRESS.test(text.trim().toLowerCase());

/** The address of "a@b.co" or "Name <a@b.co>", lower-cased, or null. */
export function parseEmailAddress(text: string): string | null {
  const trimmed = text.trim();
  const bracketed = BRACKETED.exec(trimmed);
  const address = (bracketed ? bracketed[2] : trimmed).trim().toLowerCase();
  return ADDRESS.test(address) ? address : null;
}

/** The name before "<address>", cleaned so it cannot break the recipient line it goes into. */
export function parseDisplayName(text: string): string | null {
  const bracketed = BRACKETED.exec(text.trim());
  if (!bracketed) return null;
  // eslint-disable-next-line no-control-regex
  const name = bracketed[1].replace(/[\u0000-\u001f\u007f<>"']/g, "").replace(/\s+/g, " ").trim();
  return name || null;
}
