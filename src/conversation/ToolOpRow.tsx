// Stand-in until the tool-op rows land: a call's name and status, the approval buttons while it
// waits for a person, and the preview of a finished call.
import { type Approve, type Reject, type RenderAssetPreview } from "./contexts";
import { previewOf } from "./preview";
import type { ToolCall } from "./records";

export type ToolOpRowProps = {
  call: ToolCall;
  count?: number;
  onApprove?: Approve;
  onReject?: Reject;
  liveSteps?: ToolCall[];
  renderAssetPreview?: RenderAssetPreview;
  open?: boolean;
};

export function ToolOpRow({ call, count = 1, onApprove, onReject, liveSteps, renderAssetPreview }: ToolOpRowProps) {
  const waitsForYou = call.status === "suspended" && call.target !== "client";
  const preview = call.status === "completed" && renderAssetPreview ? previewOf(call) : undefined;
  return (
    <div className={`tovrel-chat-op tovrel-chat-op-${call.status}`} data-tool-id={call.id} data-status={call.status}>
      <div className="tovrel-chat-op-head">
        <span className="tovrel-chat-op-name">{call.title ?? call.name}</span>
        {count > 1 && <span className="tovrel-chat-op-count">×{count}</span>}
        <span className="tovrel-chat-op-status">{call.status}</span>
        {waitsForYou && onApprove && onReject && (
          <span className="tovrel-chat-tool-actions">
            <button type="button" className="tovrel-chat-tool-approve" onClick={() => void onApprove(call.id)}>
              Approve
            </button>
            <button type="button" className="tovrel-chat-tool-reject" onClick={() => void onReject(call.id)}>
              Reject
            </button>
          </span>
        )}
      </div>
      {liveSteps && liveSteps.length > 0 && (
        <ul className="tovrel-chat-op-steps">
          {liveSteps.map((step) => (
            <li key={step.id} data-tool-id={step.id} data-status={step.status}>
              {step.title ?? step.name} <span className="tovrel-chat-op-status">{step.status}</span>
            </li>
          ))}
        </ul>
      )}
      {preview && renderAssetPreview?.(preview, call, { source: "tool_result", tool: call })}
    </div>
  );
}
