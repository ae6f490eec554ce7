// Which tool calls are drawn as cards: the kinds the client knows, when a call or a plan step is
// complete enough to be drawn as its kind's card, and the card views each kind registers.
import type { ComponentType, ReactNode } from "react";
import { createElement } from "react";
import type { ToolCall } from "../conversationModel/records";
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
  live?: ComponentType<LiveCardProps>;
  planned?: ComponentType<PlannedCardProps>;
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

export const cardKinds: Record<string, CardKind> = {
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
};

/** The card kinds' own views are registered where they are built; until then a call stays a tool row. */
export function registerCardViews(
  as: string,
  views: { live?: ComponentType<LiveCardProps>; planned?: ComponentType<PlannedCardProps> },
): void {
  const kind = cardKinds[as];
  if (!kind) throw new Error(`Unknown card kind: ${as}`);
  Object.assign(kind, views);
}

const kindOf = (card: CardSpec | undefined): CardKind | undefined =>
  card?.as && Object.hasOwn(cardKinds, card.as) ? cardKinds[card.as] : undefined;

export function hasCard(call: ToolCall): boolean {
  const kind = kindOf(call.card);
  return Boolean(kind?.live) && kind!.ready(call);
}

export function renderCard(call: ToolCall, actions: CardActionSet, upload?: UploadFunction): ReactNode {
  const live = kindOf(call.card)?.live;
  return live ? createElement(live, { call, actions, upload }) : null;
}

export function hasPlannedCard(card: CardSpec | undefined, params: Record<string, unknown> | undefined): boolean {
  const kind = kindOf(card);
  return Boolean(params && kind?.planned) && kind!.plannedReady(card!, params!);
}

export function renderPlannedCard(
  card: CardSpec,
  input: Record<string, unknown>,
  formats: ToolFormats | undefined,
  title: string,
  outcome: PlanOutcome,
): ReactNode {
  const planned = kindOf(card)?.planned;
  return planned ? createElement(planned, { card, input, formats, title, outcome }) : null;
}
