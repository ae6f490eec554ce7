// Stand-in until the turn foot lands: the turn's calls as plain rows under its last message.
import type { Approve, Reject, RenderAssetPreview } from "./contexts";
import { ToolOpRow } from "./ToolOpRow";
import type { TurnGroup } from "./turnGroups";

export type TurnFootProps = {
  turn: TurnGroup;
  streaming: boolean;
  onApprove?: Approve;
  onReject?: Reject;
  renderAssetPreview?: RenderAssetPreview;
};

export function TurnFoot({ turn, onApprove, onReject, renderAssetPreview }: TurnFootProps) {
  return (
    <div className="tovrel-chat-turn">
      <div className="tovrel-chat-turn-foot is-rest">
        {turn.steps
          .filter((call) => !call.parentId)
          .map((call) => (
            <ToolOpRow key={call.id} tool={call} onApprove={onApprove} onReject={onReject} liveSteps={turn.children.get(call.id)} renderAssetPreview={renderAssetPreview} />
          ))}
      </div>
    </div>
  );
}
