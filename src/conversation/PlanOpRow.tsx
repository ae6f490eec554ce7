// Stand-in until plan rows land: a plan's name, state, steps and its one pair of buttons.
import { showsProgramApproval } from "../cards/approvals";
import type { Approve, Reject, RenderAssetPreview } from "./contexts";
import { programOf } from "./planModel";
import type { ToolCall } from "./records";
import { approveLabel, rejectLabel, statusWord, toolDisplayName } from "./toolTexts";

export type PlanOpRowProps = {
  tool: ToolCall;
  onApprove?: Approve;
  onReject?: Reject;
  liveSteps: readonly ToolCall[];
  renderAssetPreview?: RenderAssetPreview;
};

/** Whether a plan call gets the plan row: it has steps written out, or steps already started. */
export function planHasSteps(tool: ToolCall, liveSteps: readonly ToolCall[]): boolean {
  const nodes = programOf(tool.input);
  return liveSteps.length > 0 || (Array.isArray(nodes) && nodes.length > 0);
}

export function PlanOpRow({ tool, onApprove, onReject, liveSteps }: PlanOpRowProps) {
  const asks = tool.status === "suspended" && showsProgramApproval(tool, liveSteps) && onApprove && onReject;
  return (
    <div className={`tovrel-chat-op tovrel-chat-op-${tool.status}`} data-tool={tool.name} data-effect="program" data-tool-id={tool.id}>
      <div className="tovrel-chat-op-head">
        <span className="tovrel-chat-op-name">{toolDisplayName(tool.name, tool.title)}</span>
        <span className="tovrel-chat-op-meta">{statusWord(tool.status)}</span>
      </div>
      {liveSteps.length > 0 && (
        <ul className="tovrel-chat-op-steps">
          {liveSteps.map((step) => (
            <li key={step.id} data-tool-id={step.id} data-status={step.status}>
              {toolDisplayName(step.name, step.title)} <span className="tovrel-chat-op-meta">{statusWord(step.status)}</span>
            </li>
          ))}
        </ul>
      )}
      {asks && (
        <div className="tovrel-chat-tool-actions">
          <button type="button" className="tovrel-chat-tool-approve" onClick={() => void onApprove(tool.id)}>
            {approveLabel(tool, liveSteps)}
          </button>
          <button type="button" className="tovrel-chat-tool-reject" onClick={() => void onReject(tool.id)}>
            {rejectLabel(liveSteps)}
          </button>
        </div>
      )}
    </div>
  );
}
