// Small text helpers the conversation view and the tool cards share: addresses in plain text,
// the peek of a long text, and how many people wrote in a transcript.
import type { ChatMessage } from "./records";

export type TextRun = { type: "text"; value: string } | { type: "link"; url: string };

const CANDIDATE = /https?:\/\/[^\s<>]*/gi;
const TRAILING_PUNCTUATION = /[.,;:!?'"`]+$/;
const WELL_FORMED = /^https?:\/\/[^\s/$.?#]\S+$/i;
const OPENER: Record<string, string> = { ")": "(", "]": "[", "}": "{" };

function count(text: string, char: string): number {
  let n = 0;
  for (const c of text) if (c === char) n++;
  return n;
}

// Splits a candidate into the address and what follows it: punctuation that ends the sentence,
// and closing brackets that belong to the text around the address rather than to it.
function trimCandidate(candidate: string): [string, string] {
  let link = candidate;
  for (;;) {
    const punctuation = TRAILING_PUNCTUATION.exec(link);
    if (punctuation) {
      link = link.slice(0, punctuation.index);
      continue;
    }
    const last = link.at(-1) ?? "";
    const opener = OPENER[last];
    if (opener && count(link, last) > count(link, opener)) {
      link = link.slice(0, -1);
      continue;
    }
    return [link, candidate.slice(link.length)];
  }
}

/** The text cut into plain runs and web addresses; neighbouring plain runs are one run. */
export function linkifyText(text: string): TextRun[] {
  const runs: TextRun[] = [];
  const pushText = (value: string) => {
    if (!value) return;
    const last = runs.at(-1);
    if (last?.type === "text") last.value += value;
    else runs.push({ type: "text", value });
  };
  let at = 0;
  for (const match of text.matchAll(CANDIDATE)) {
    pushText(text.slice(at, match.index));
    const [link, rest] = trimCandidate(match[0]);
    if (WELL_FORMED.test(link)) {
      runs.push({ type: "link", url: link });
      pushText(rest);
    } else {
      pushText(match[0]);
    }
    at = match.index + match[0].length;
  }
  pushText(text.slice(at));
  return runs;
}

/** The last paragraph of a text with its white space collapsed; paragraphs are split at blank lines. */
export function lastParagraph(text: string): string {
  const paragraphs = text
    .split(/\n[^\S\n]*\n/)
    .map((paragraph) => paragraph.replace(/\s+/g, " ").trim())
    .filter(Boolean);
  return paragraphs.at(-1) ?? "";
}

/** How many different people wrote the user messages of a transcript. */
export function countPeople(messages: readonly ChatMessage[]): number {
  const people = new Set<string>();
  for (const message of messages) {
    const userId = message.author?.userId;
    if (message.role === "user" && userId) people.add(userId);
  }
  return people.size;
}
