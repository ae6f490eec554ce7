import { parseDisplayName, parseEmailAddress } from "./addresses";
import type { Member } from "./roles";

export type Recipient = { kind: "member"; handle: string; name: string } | { kind: "email"; email: string; name: string | null };

export const recipientKey = (recipient: Recipient): string =>
  recipient.kind === "member" ? `m:${recipient.handle.toLowerCase()}` : `e:${recipient.email}`;

const SUGGESTIONS = 5;

export function suggestRecipients(roster: readonly Member[], text: string, chosen: readonly Recipient[]): Recipient[] {
  const needle = text.trim().replace(/^@/, "").toLowerCase();
  if (!needle) return [];
  const taken = new Set(chosen.map(recipientKey));
  const out: Recipient[] = [];
  for (const entry of roster) {
    if (out.length >= SUGGESTIONS) break;
    if (!entry.github_username) continue;
    const recipient: Recipient = { kind: "member", handle: entry.github_username, name: entry.name || entry.github_username };
    if (taken.has(recipientKey(recipient))) continue;
    const words = [entry.github_username, ...(entry.name ?? "").split(/\s+/), entry.email ?? ""];
    if (words.some((word) => !!word && word.toLowerCase().startsWith(needle))) {
      out.push(recipient);
      taken.add(recipientKey(recipient));
    }
  }
  return out;
}

/** The recipient the typed text commits to, or null when it names nobody new. */
export function committedRecipient(text: string, highlighted: Recipient | null, chosen: readonly Recipient[]): Recipient | null {
  if (highlighted) return highlighted;
  const email = parseEmailAddress(text);
  if (!email || chosen.some((each) => each.kind === "email" && each.email === email)) return null;
  return { kind: "email", email, name: parseDisplayName(text) };
}

export const recipientName = (recipient: Recipient): string => (recipient.kind === "member" ? recipient.name : recipient.name ?? recipient.email);

export function joinNames(recipients: readonly Recipient[]): string {
  const names = recipients.map(recipientName);
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** The `to` list of a send request. */
export const toLine = (recipients: readonly Recipient[]): string[] =>
  recipients.map((each) => (each.kind === "member" ? `@${each.handle}` : each.name ? `${each.name} <${each.email}>` : each.email));
