// Each card kind's views: the card a ready call is drawn as, and the card a plan step shows before
// it runs. Every kind the conversation knows has its entry here, so a kind without views does not build.
import type { ComponentType, ReactNode } from "react";
import { cardKindOf, type CardActionSet, type CardKindName, type LiveCardProps, type PlanOutcome, type PlannedCardProps, type UploadFunction } from "../conversationModel/cardKinds";
import { cardOf, type CardSpec, type ToolFormats } from "../conversationModel/cardRecord";
import type { ToolCall } from "../conversationModel/records";
import { HandoffCard } from "./HandoffCard";
import { MessageCard, PlannedMessageCard } from "./MessageCard";
import { PlannedQueryCard, QueryCard } from "./QueryCard";
import { PayCard, PlannedTransferCard } from "./TransferCard";

type CardViews = { live: ComponentType<LiveCardProps>; planned: ComponentType<PlannedCardProps> };

/** A message that a person sends by hand is a handoff; every other message the agent sends itself. */
function MessageKindCard({ call, actions, upload }: LiveCardProps) {
  const Card = cardOf(call).sentBy !== undefined ? HandoffCard : MessageCard;
  return <Card call={call} actions={actions} upload={upload} />;
}

export const cardViews: Readonly<Record<CardKindName, CardViews>> = {
  message: { live: MessageKindCard, planned: PlannedMessageCard },
  query: { live: QueryCard, planned: PlannedQueryCard },
  pay: { live: PayCard, planned: PlannedTransferCard },
};

export function renderCard(call: ToolCall, actions: CardActionSet, upload?: UploadFunction): ReactNode {
  const kind = cardKindOf(call.card);
  if (!kind) return null;
  const Live = cardViews[kind].live;
  return <Live call={call} actions={actions} upload={upload} />;
}

export function renderPlannedCard(
  card: CardSpec,
  input: Record<string, unknown>,
  formats: ToolFormats | undefined,
  title: string,
  outcome: PlanOutcome,
): ReactNode {
  const kind = cardKindOf(card);
  if (!kind) return null;
  const Planned = cardViews[kind].planned;
  return <Planned card={card} input={input} formats={formats} title={title} outcome={outcome} />;
}
