// Which tool calls are drawn as cards: the kinds the client knows, and when a call or a plan step is
// complete enough to be drawn as its kind's card. The views of each kind are in cards/cardViews.
import type { ToolCall } from "./records";
import { attachmentNames, bodyKeys, cardOf, cardTextKeys, cardValues, type AlwaysRule, type CardSpec, type ToolFormats } from "./cardRecord";
import { isPlaceholder } from "./prose";

export type UploadedFile = { url: string; name: string; size: number; mimeType?: string };

/** What a live card may ask of the conversation; each may be missing (a read-only view). */
export type CardActionSet = {
  approve?: (callId: string, options: { overrideArgs?: Record<string, unknown>; always?: AlwaysRule }) => void;
  reject?: (callId: string) => void;
  answer?: (callId: string, answer: unknown) => void;
};
export type UploadFunction = (file: File) => Promise<UploadedFile>;

export type LiveCardProps = { call: ToolCall; actions: CardActionSet; upload?: UploadFunction };
export type PlanOutcome = "next" | "not-run";
export type PlannedCardProps = {
  card: CardSpec;
  input: Record<string, unknown>;
  formats?: ToolFormats;
  title: string;
  outcome: PlanOutcome;
};

type CardKind = {
  ready: (call: ToolCall) => boolean;
  plannedReady: (card: CardSpec, params: Record<string, unknown>) => boolean;
};

const AMOUNT_KEYS = ["targetAmount", "sourceAmount", "transferAmount"];

const isText = (value: unknown): value is string => typeof value === "string";
const isSet = (value: unknown): boolean => value !== undefined && value !== null;

/** A money transfer, as opposed to pressing a labelled button on a payment page. */
export function isTransfer(call: Pick<ToolCall, "card" | "input">): boolean {
  const input = call.input ?? {};
  if (isText(input.label)) return false;
  const card = cardOf(call);
  const shown = card.shown ?? {};
  return (
    Boolean(card.to) ||
    AMOUNT_KEYS.some((key) => typeof input[key] === "number") ||
    [shown.send, shown.receive, shown.total].some(isText)
  );
}

/** The SQL statement of a call or plan step: the first set value of the statement keys, trimmed. */
export function statementOf(card: CardSpec, input: Record<string, unknown>): string {
  const own = Array.isArray(card.body) ? card.body[0] : card.body;
  const value = [own ?? "sql", "sql", "query"].map((key) => input[key]).find(isSet);
  return isText(value) ? value.trim() : "";
}

function plannedAmountReady(params: Record<string, unknown>): boolean {
  const amount = AMOUNT_KEYS.map((key) => params[key]).find(isSet);
  return typeof amount === "number" || (isText(amount) && !isPlaceholder(amount));
}

export const cardKinds = {
  message: {
    ready(call) {
      const card = cardOf(call);
      const values = cardValues(call);
      if (bodyKeys(card).some((key) => isText(values[key]))) return true;
      return Boolean(card.attachments) && attachmentNames(values[card.attachments!]).length > 0;
    },
    plannedReady: (card, params) => cardTextKeys(card).some((key) => isText(params[key]) && !isPlaceholder(params[key])),
  },
  pay: {
    ready: (call) => !isText(cardOf(call).shown?.refused) && (isText(call.input?.label) || isTransfer(call)),
    plannedReady: (_card, params) => plannedAmountReady(params),
  },
  query: {
    ready: (call) => statementOf(cardOf(call), call.input ?? {}) !== "",
    plannedReady(card, params) {
      const statement = statementOf(card, params);
      return statement !== "" && !isPlaceholder(statement);
    },
  },
} satisfies Record<string, CardKind>;

/** The names of the kinds the client draws as cards. */
export type CardKindName = keyof typeof cardKinds;

/** The kind a card names, when the client knows it. */
export function cardKindOf(card: CardSpec | undefined): CardKindName | undefined {
  return card?.as && Object.hasOwn(cardKinds, card.as) ? (card.as as CardKindName) : undefined;
}

export function hasCard(call: ToolCall): boolean {
  const kind = cardKindOf(call.card);
  return kind !== undefined && cardKinds[kind].ready(call);
}

export function hasPlannedCard(card: CardSpec | undefined, params: Record<string, unknown> | undefined): boolean {
  const kind = cardKindOf(card);
  return kind !== undefined && params !== undefined && cardKinds[kind].plannedReady(card!, params);
}
