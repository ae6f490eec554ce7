// Each card kind's views, registered once with the kinds the conversation draws.
import { ToolOpRow } from "../conversation/ToolOpRow";
import { cardOf } from "./cardRecord";
import { registerCardViews, type LiveCardProps } from "./cardKinds";
import { MessageCard, PlannedMessageCard } from "./MessageCard";

/** A message that someone else sends by hand is a handoff; until its card exists it stays a plain row. */
function MessageKindCard({ call, actions, upload }: LiveCardProps) {
  if (!cardOf(call).sentBy) return <MessageCard call={call} actions={actions} upload={upload} />;
  return (
    <ToolOpRow
      tool={call}
      onApprove={actions.approve && ((id) => actions.approve?.(id, {}))}
      onReject={actions.reject && ((id) => actions.reject?.(id))}
    />
  );
}

registerCardViews("message", { live: MessageKindCard, planned: PlannedMessageCard });
