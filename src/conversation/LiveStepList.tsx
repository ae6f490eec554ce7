// Steps known only from their calls, one row per run of repeats: the steps of a plan whose program
// is not known, and the calls a turn's foot lists while the turn runs.
import type { Approve, RenderAssetPreview } from "../conversationModel/contexts";
import { planTitle } from "../conversationModel/planModel";
import { isArmRow, liveStepRows } from "../conversationModel/planSteps";
import { StepRow, StepWindow } from "./PlanSteps";
import type { ToolCall } from "../conversationModel/records";

export type LiveStepListProps = {
  tools: readonly ToolCall[];
  windowed: boolean;
  onApprove?: Approve;
  renderAssetPreview?: RenderAssetPreview;
};

export function LiveStepList({ tools, windowed, onApprove, renderAssetPreview }: LiveStepListProps) {
  const rows = liveStepRows(tools);
  if (rows.length === 0) return null;
  const drawn = rows.map(({ row, calls, status, meta, quiet }) =>
    isArmRow(row) ? null : (
      <StepRow key={row.key} step={row} matched={calls} status={status} quiet={quiet} meta={meta} onApprove={onApprove} renderAssetPreview={renderAssetPreview} />
    ),
  );
  return <StepWindow rows={drawn} frontier={rows.length - 1} windowed={windowed} />;
}

/**
 * A plan run among other calls reads as what it is for, not as its program: its title, or
 * "Working" when it has none, and no input to summarise.
 */
export function asListedStep(call: ToolCall): ToolCall {
  if (call.name !== "run_program") return call;
  return { ...call, input: {}, title: planTitle(call.input) || "Working" };
}
