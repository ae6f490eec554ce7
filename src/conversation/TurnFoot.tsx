// Stand-in until the turn foot lands: the turn's calls drawn as the flow would draw them, under its last message.
import type { Approve, Reject, RenderAssetPreview } from "./contexts";
import type { ToolCall } from "./records";
import { renderParts } from "./renderParts";
import type { TurnGroup } from "./turnGroups";

export type TurnFootProps = {
  turn: TurnGroup;
  streaming: boolean;
  onApprove?: Approve;
  onReject?: Reject;
  renderAssetPreview?: RenderAssetPreview;
};

export function TurnFoot({ turn, onApprove, onReject, renderAssetPreview }: TurnFootProps) {
  const shown = new Map<string, ToolCall>();
  for (const call of turn.steps) {
    const top = call.parentId ? turn.programs.find((plan) => plan.id === call.parentId) : call;
    if (top) shown.set(top.id, top);
  }
  const parts = [...shown.values()].flatMap((call) => [call, ...(turn.children.get(call.id) ?? [])]).map((tool) => ({ type: "tool" as const, tool }));
  return (
    <div className="tovrel-chat-turn">
      <div className="tovrel-chat-turn-foot is-rest">{renderParts(parts, { role: "assistant", onApprove, onReject, renderAssetPreview })}</div>
    </div>
  );
}
