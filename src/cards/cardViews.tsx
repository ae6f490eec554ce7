// Each card kind's views, registered once with the kinds the conversation draws.
import { cardOf } from "./cardRecord";
import { registerCardViews, type LiveCardProps } from "./cardKinds";
import { registerFaceReaders } from "./faces";
import { HandoffCard } from "./HandoffCard";
import { MessageCard, PlannedMessageCard } from "./MessageCard";
import { PlannedQueryCard, QueryCard } from "./QueryCard";
import { queryInfo } from "./sql";
import { PayCard, PlannedTransferCard } from "./TransferCard";
import { transferInfo } from "./transfer";

/** A message that a person sends by hand is a handoff; every other message the agent sends itself. */
function MessageKindCard({ call, actions, upload }: LiveCardProps) {
  const Card = cardOf(call).sentBy !== undefined ? HandoffCard : MessageCard;
  return <Card call={call} actions={actions} upload={upload} />;
}

registerCardViews("message", { live: MessageKindCard, planned: PlannedMessageCard });
registerCardViews("query", { live: QueryCard, planned: PlannedQueryCard });
registerCardViews("pay", { live: PayCard, planned: PlannedTransferCard });
registerFaceReaders({ queryInfo, transferInfo });
