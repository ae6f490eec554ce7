// The words and rules of a message draft: how it is worded, which texts are short lines, what is
// left for the details list, and what an approval sends back.
import type { CardSpec, ToolFormats } from "../conversationModel/cardRecord";
import { cardTextKeys } from "../conversationModel/cardRecord";
import type { ProseField } from "../conversationModel/prose";

export type MessageWords = { lead: string; waiting: string; go: string; decline: string; going: string; notDone: string };

const SENDS: MessageWords = { lead: "Message", waiting: "To send", go: "Send", decline: "Don't send", going: "Sending", notDone: "Not sent" };
const SAVES: MessageWords = { lead: "Draft", waiting: "Draft", go: "Save", decline: "Don't save", going: "Saving", notDone: "Not saved" };

export const messageWords = (card: CardSpec): MessageWords => (card.saves ? SAVES : SENDS);

const LINE_LENGTH = 140;

/** A short plain text that is not the last field reads as a labelled line rather than a block. */
export function isLineField(field: ProseField, fields: readonly ProseField[]): boolean {
  const last = fields[fields.length - 1] === field;
  return !last && field.media === "plain" && !/[\r\n]/.test(field.text) && field.text.length <= LINE_LENGTH;
}

const BLOCK_TAGS = "p, div, br, li, tr, h1, h2, h3, h4, blockquote";

/** The text of an HTML body on one line; the HTML is only parsed, never shown. */
export function flattenHtml(html: string): string {
  const document = new DOMParser().parseFromString(html, "text/html");
  for (const element of document.body.querySelectorAll(BLOCK_TAGS)) element.after(document.createTextNode(" "));
  return (document.body.textContent ?? "").replace(/\s+/g, " ").trim();
}

/** The input's other arguments: what the card does not already show as recipients, texts or choice. */
export function messageDetailEntries(card: CardSpec, input: Record<string, unknown>, formats: ToolFormats = {}): [string, unknown][] {
  const shown = new Set<string>(
    [card.to, card.cc, card.bcc, card.from, card.subject, card.attachments, card.sentBy, card.via, card.choice?.field, "accountId"].filter(
      (key): key is string => Boolean(key),
    ),
  );
  for (const key of cardTextKeys(card)) shown.add(key);
  return Object.entries(input).filter(
    ([key, value]) => !shown.has(key) && !formats[key]?.textOf && value !== undefined && value !== null && value !== "",
  );
}

export const firstPick = (card: CardSpec, input: Record<string, unknown>): boolean =>
  Boolean(card.choice) && input[card.choice!.field] === true;

/**
 * The arguments an approval sends back: the whole input with the edits and the picked choice, but
 * only when something actually changed, so an untouched draft runs as the agent wrote it.
 */
export function messageOverride(
  card: CardSpec,
  input: Record<string, unknown>,
  edits: Record<string, string>,
  pick: boolean,
): Record<string, unknown> | undefined {
  const changedPick = Boolean(card.choice) && pick !== firstPick(card, input);
  if (Object.keys(edits).length === 0 && !changedPick) return undefined;
  return { ...input, ...edits, ...(card.choice ? { [card.choice.field]: pick } : {}) };
}
