// One short line of what an agent's tools did ("Read plan.md and budget"), the line of a failed
// call, and the words of a change, all from the words the service sends with each tool.
import type { ToolCall } from "./records";
import { addressNames, cutText, sameThread, type ToolMessage } from "./mail";

export type ToolWords = {
  doing?: string;
  did?: string;
  one?: string;
  many?: string;
  about?: string;
  named?: string;
  where?: string;
  reads?: boolean;
};
export type ToolCell = { id: string; name: string; type?: string; provider?: string };
export type Verb = { doing: string; did: string };
export type SentenceThing = { text: string; out: boolean; named: boolean };
export type SentenceClause = { verb: string; things: SentenceThing[]; more: number };
export type ToolSentence = { clauses: SentenceClause[] };
export type SentencePiece = string | SentenceThing;
export type LabelOf = (call: ToolCall) => string;
export type TitleOf = (call: ToolCall) => string | undefined | null;

type Saying = {
  tool: string;
  label: string;
  verb?: Verb;
  text: string;
  out: boolean;
  named: boolean;
  words?: ToolWords;
};

const GATHER_AT = 8;
const BUDGET = 72;
const LAST_ROOM = 16;
const THING_LENGTH = 26;
const GIST_LENGTH = 60;
const GIST_KEYS = ["name", "title", "subject", "query", "q", "search", "filename", "file_name", "path", "file", "to", "url"];

export const wordsOf = (call: ToolCall): ToolWords | undefined => call.words;
export const messagesOf = (call: ToolCall): ToolMessage[] =>
  Array.isArray(call.messages) ? (call.messages as ToolMessage[]).filter((m) => m && typeof m === "object") : [];

export const isReadStep = (call: ToolCall): boolean => call.effect === "read" || wordsOf(call)?.reads === true;

export function verbOf(call: ToolCall): Verb | undefined {
  const words = wordsOf(call);
  if (words?.doing && words.did) return { doing: words.doing, did: words.did };
  return isReadStep(call) ? { doing: "Reading", did: "Read" } : undefined;
}

const ID_LIKE = [/^[$⟨]/, /^[a-z]{2,6}_[A-Za-z0-9]{5,}$/];
const CODE_LIKE = /^([{[<]|(select|insert|update|delete|with|create|drop|alter)\s)/i;

/** A value that names something for a person: not an id, a reference, code or a long text. */
export function isPlainName(value: unknown): value is string {
  if (typeof value !== "string") return false;
  const text = value.trim();
  if (!text || text.length > 200 || /[\r\n]/.test(text)) return false;
  if (ID_LIKE.some((pattern) => pattern.test(text))) return false;
  if (/^[A-Za-z0-9_-]{8,}$/.test(text) && /\d/.test(text)) return false;
  return !CODE_LIKE.test(text);
}

function inputValue(call: ToolCall, key: string | undefined): string {
  const value = key ? call.input?.[key] : undefined;
  return isPlainName(value) ? value.trim() : "";
}

/** An address by its site, a file path by its last part. */
export function shortReference(value: string): string {
  if (/^https?:\/\//i.test(value)) return value.replace(/^https?:\/\//i, "").split(/[/?#]/)[0].replace(/^www\./, "");
  if ((/^[./~]/.test(value) || /\.[A-Za-z0-9]{1,8}$/.test(value)) && value.includes("/"))
    return value.split("/").filter(Boolean).at(-1) ?? value;
  return value;
}

export function cellNameOf(call: ToolCall): string | undefined {
  const cell = call.cell as ToolCell | undefined;
  if (!cell || typeof cell.name !== "string" || !cell.name) return undefined;
  if (typeof cell.id === "string" && (cell.id.startsWith("provider:") || cell.id.startsWith("group:"))) return undefined;
  if (cell.name === cell.id && cell.id.startsWith("ast_")) return undefined;
  return cell.name;
}

export function hasNamedPreview(call: ToolCall): boolean {
  const preview = call.preview as { assetRef?: unknown; guessed?: boolean } | undefined;
  return Boolean(preview?.assetRef) && preview?.guessed !== true;
}

const stripReplies = (subject: string): string => subject.replace(/^(?:\s*(?:re|fw|fwd)\s*:)+/i, "").trim();

/** What a finished call produced, named: a mail thread's subject or sender, a counted batch, a previewed thing. */
export function namedResult(call: ToolCall): string | undefined {
  const messages = messagesOf(call);
  if (messages.length > 0) {
    if (sameThread(messages)) {
      const last = messages.at(-1)!;
      return stripReplies(last.subject ?? "") || addressNames(last.from)[0] || undefined;
    }
    const words = wordsOf(call);
    const topic = inputValue(call, words?.about);
    return `${messages.length} ${words?.many ?? "messages"}${topic ? ` about ${topic}` : ""}`;
  }
  if (hasNamedPreview(call)) {
    const name = (call.preview as { assetRef: { name?: unknown } }).assetRef.name;
    return typeof name === "string" && name ? name : undefined;
  }
  return undefined;
}

function thingOf(call: ToolCall, words: ToolWords): string {
  const named = inputValue(call, words.named);
  if (named) return shortReference(named);
  const cell = words.where ? undefined : cellNameOf(call);
  if (cell) return cell;
  if (!words.about && words.one) return words.one;
  const topic = inputValue(call, words.about);
  if (topic) return `${words.many ?? ""} about ${topic}`.trim();
  return words.many ?? "";
}

export function inputGist(input: Record<string, unknown> | null | undefined): string {
  const values = input ?? {};
  const candidates = [...GIST_KEYS.map((key) => values[key]), ...Object.values(values)];
  const found = candidates.find(isPlainName);
  return found ? cutText(found.trim(), GIST_LENGTH) : "";
}

function labelThing(call: ToolCall, label: string): string {
  if (call.name === "run_program") return label;
  const gist = inputGist(call.input);
  return gist ? `${label} ${shortReference(gist)}` : label;
}

function sayingOf(call: ToolCall, labelOf: LabelOf, titleOf?: TitleOf): Saying {
  const label = labelOf(call);
  const completed = call.status === "completed";
  const base = { tool: call.name, label, out: !completed, words: wordsOf(call) };
  const named = completed ? namedResult(call) : undefined;
  const title = named === undefined ? titleOf?.(call) : undefined;
  const verb = verbOf(call);
  if (title) return { ...base, text: title, named: false };
  if (verb && named !== undefined) return { ...base, verb, text: named, named: true };
  if (verb && base.words) {
    const namesCell = completed && !base.words.where && cellNameOf(call) !== undefined;
    return { ...base, verb, text: thingOf(call, base.words), named: namesCell };
  }
  return { ...base, text: labelThing(call, label), named: false };
}

function gather(sayings: Saying[]): Saying[] {
  const counts = new Map<string, number>();
  for (const saying of sayings) counts.set(saying.tool, (counts.get(saying.tool) ?? 0) + 1);
  const out: Saying[] = [];
  const gathered = new Set<string>();
  for (const saying of sayings) {
    const count = counts.get(saying.tool)!;
    if (count < GATHER_AT) {
      out.push(saying);
      continue;
    }
    if (gathered.has(saying.tool)) continue;
    gathered.add(saying.tool);
    const all = sayings.filter((other) => other.tool === saying.tool);
    const text = saying.words ? `${count} ${saying.words.many ?? ""}`.trim() : `${saying.label} · ${count} times`;
    out.push({ ...saying, text, out: all.some((other) => other.out) });
  }
  return out;
}

function merge(sayings: Saying[]): Saying[] {
  const merged: { saying: Saying; count: number }[] = [];
  for (const saying of sayings) {
    const same = merged.find(({ saying: kept }) => (kept.verb?.did ?? "") === (saying.verb?.did ?? "") && kept.text === saying.text);
    if (same) {
      same.count += 1;
      same.saying = { ...same.saying, out: same.saying.out || saying.out };
    } else merged.push({ saying, count: 1 });
  }
  return merged.map(({ saying, count }) =>
    count >= 2 && saying.words?.one && saying.text === saying.words.one
      ? { ...saying, text: `${count} ${saying.words.many ?? ""}`.trim() }
      : saying,
  );
}

export function buildActivitySentence(
  calls: readonly ToolCall[],
  labelOf: LabelOf,
  titleOf?: TitleOf,
  budget = BUDGET,
): ToolSentence | undefined {
  let sayings = calls
    .filter((call) => call.status === "running" || call.status === "completed" || call.status === "suspended")
    .map((call) => sayingOf(call, labelOf, titleOf));
  if (sayings.some((saying) => saying.out)) sayings = sayings.filter((saying) => saying.out || saying.named);
  if (sayings.length === 0) return undefined;
  sayings = merge(gather(sayings));

  const clauses = new Map<string, SentenceClause>();
  let remaining = budget;
  let lastClause: SentenceClause | undefined;
  let left = 0;
  for (const [index, saying] of sayings.entries()) {
    const text = cutText(saying.text, THING_LENGTH);
    const cost = text.length + 2;
    const room = remaining + (index === sayings.length - 1 ? LAST_ROOM : 0);
    if (index > 0 && cost > room) {
      left = sayings.length - index;
      break;
    }
    const did = saying.verb?.did ?? "";
    let clause = clauses.get(did);
    if (!clause) {
      clause = { verb: "", things: [], more: 0 };
      clauses.set(did, clause);
    }
    clause.things.push({ text, out: saying.out, named: saying.named });
    remaining -= cost;
    lastClause = clause;
  }
  if (lastClause) lastClause.more = left;
  for (const [did, clause] of clauses) {
    const withVerb = sayings.filter((saying) => saying.verb && saying.verb.did === did);
    clause.verb = withVerb.length === 0 ? "" : withVerb.some((saying) => saying.out) ? withVerb[0].verb!.doing : did;
  }
  return { clauses: [...clauses.values()] };
}

export function sentencePieces(sentence: ToolSentence): SentencePiece[] {
  const pieces: SentencePiece[] = [];
  sentence.clauses.forEach((clause, index) => {
    if (index > 0) pieces.push(", ");
    if (clause.verb) pieces.push(`${index === 0 ? clause.verb : clause.verb.toLowerCase()} `);
    const items: SentencePiece[] = [...clause.things, ...(clause.more > 0 ? [`${clause.more} more`] : [])];
    items.forEach((item, at) => {
      if (at > 0) pieces.push(at === items.length - 1 ? " and " : ", ");
      pieces.push(item);
    });
  });
  return pieces;
}

export const sentenceText = (sentence: ToolSentence): string =>
  sentencePieces(sentence)
    .map((piece) => (typeof piece === "string" ? piece : piece.text))
    .join("");

export function failureSentence(call: ToolCall, labelOf: LabelOf, titleOf?: TitleOf): string {
  const title = titleOf?.(call);
  if (title) return `${title} failed`;
  const words = wordsOf(call);
  if (!words) return `${labelThing(call, labelOf(call))} failed`;
  const thing = cutText(thingOf(call, words), THING_LENGTH);
  return words.doing ? `${words.doing} ${thing} failed` : `Couldn't read ${thing}`;
}

export function changeWords(call: ToolCall, labelOf: LabelOf): { did: string; thing: string } {
  const verb = verbOf(call);
  const words = wordsOf(call);
  if (!verb || !words) return { did: labelOf(call), thing: inputGist(call.input) };
  return { did: verb.did, thing: namedResult(call) ?? cutText(thingOf(call, words), THING_LENGTH) };
}

export function isNameableStep(call: ToolCall): boolean {
  if (!verbOf(call)) return false;
  const words = wordsOf(call);
  if (isReadStep(call)) return Boolean(words) || namedResult(call) !== undefined;
  return Boolean(words) && (namedResult(call) !== undefined || cellNameOf(call) !== undefined);
}

export function threadTitle(messages: readonly ToolMessage[], noun = "messages"): string {
  const last = messages.at(-1);
  if (last?.subject && sameThread(messages)) return last.subject;
  return messages.length === 1 ? "" : `${messages.length} ${noun}`;
}
