// A plan's row: finished, one line that opens to its steps; running, its steps in a window, or the
// Coming-up panel when it waits for people or time; and one pair of buttons for all its held steps.
import { useContext, useState } from "react";
import { showsProgramApproval } from "../conversationModel/approvals";
import { CredentialCard } from "../cards/CredentialCard";
import { QuestionCard } from "../cards/QuestionCard";
import { ComingUpPanel, type ComingUpRender } from "./ComingUpPanel";
import { BelowPlansContext, PlanControlsContext, SupersededFailuresContext, type Approve, type Reject, type RenderAssetPreview } from "../conversationModel/contexts";
import { lastStepResult, programResult } from "../conversationModel/errorTitles";
import { isEarlyProgramFailure } from "../conversationModel/listHelpers";
import { Chevron } from "../cards/pieces";
import { hasComingUp, planTitle, programOf } from "../conversationModel/planModel";
import { LiveStepList } from "./LiveStepList";
import { HeldCallView, PlannedParams, ProgramStepList } from "./PlanSteps";
import { flattenProgram, isArmRow, isFinishedStatus, onlyHeldIsCard, type ProgramStep } from "../conversationModel/planSteps";
import type { ToolCall } from "../conversationModel/records";
import { approveLabel, callDuration, formatDuration, rejectLabel, statusWord, toolDisplayName } from "../conversationModel/toolTexts";

export type PlanOpRowProps = {
  tool: ToolCall;
  onApprove?: Approve;
  onReject?: Reject;
  liveSteps: readonly ToolCall[];
  renderAssetPreview?: RenderAssetPreview;
};

const stepRowsOf = (tool: ToolCall): ProgramStep[] => {
  const nodes = programOf(tool.input);
  return Array.isArray(nodes) ? flattenProgram(nodes).filter((row): row is ProgramStep => !isArmRow(row)) : [];
};

/** Whether a plan call gets the plan row: it has steps written out, or steps already started. */
export function planHasSteps(tool: ToolCall, liveSteps: readonly ToolCall[]): boolean {
  return liveSteps.length > 0 || stepRowsOf(tool).length > 0;
}

export function PlanOpRow({ tool, onApprove, onReject, liveSteps, renderAssetPreview }: PlanOpRowProps) {
  const superseded = useContext(SupersededFailuresContext).has(tool.id);
  const below = useContext(BelowPlansContext).has(tool.id);
  const controls = useContext(PlanControlsContext);
  const [toggled, setToggled] = useState<boolean | undefined>(undefined);
  const program = programOf(tool.input);
  const nodes = Array.isArray(program) ? program : [];
  const rows = stepRowsOf(tool);
  const finished = isFinishedStatus(tool.status);
  const refused = isEarlyProgramFailure(tool);
  const title = planTitle(tool.input);
  const result = (tool.status === "completed" ? programResult(tool.output) : "") || lastStepResult(liveSteps);
  const fallback = title || result ? "" : liveSteps[0] ? toolDisplayName(liveSteps[0].name, liveSteps[0].title) : rows[0] ? toolDisplayName(rows[0].name, rows[0].title) : "";

  const stepList = (windowed: boolean) =>
    rows.length > 0 ? (
      <ProgramStepList
        nodes={nodes}
        liveSteps={liveSteps}
        parentStatus={tool.status}
        superseded={superseded}
        windowed={windowed}
        onApprove={onApprove}
        renderAssetPreview={renderAssetPreview}
      />
    ) : (
      <LiveStepList tools={liveSteps} windowed={windowed} onApprove={onApprove} renderAssetPreview={renderAssetPreview} />
    );

  const classes = ["tovrel-chat-op", `tovrel-chat-op-${tool.status}`];
  if (superseded) classes.push("tovrel-chat-op-superseded");
  if (refused) classes.push("tovrel-chat-op-refused");

  let body;
  if (finished) {
    const open = toggled ?? (tool.status === "failed" && !superseded);
    classes.push("tovrel-chat-op-expandable");
    if (open) classes.push("tovrel-chat-op-open");
    const took = tool.status === "completed" ? callDuration(tool) : undefined;
    const meta = tool.status === "completed" ? (took === undefined ? "" : formatDuration(took)) : refused ? "not run" : statusWord(tool.status);
    body = (
      <>
        <button type="button" className="tovrel-chat-op-head" aria-expanded={open} onClick={() => setToggled(!open)}>
          {title && <span className="tovrel-chat-op-name">{title}</span>}
          {(result || fallback) && <span className="tovrel-chat-op-summary">{result || fallback}</span>}
          {meta && <span className="tovrel-chat-op-meta">{meta}</span>}
          <Chevron open={open} />
        </button>
        {open && <div className="tovrel-chat-op-body">{stepList(false)}</div>}
      </>
    );
  } else if (hasComingUp(nodes) && below) {
    body = <div className="tovrel-chat-op-head tovrel-chat-plan-waiting">{`◷ ${title ? `${title} · ` : ""}waiting, in Coming up below`}</div>;
  } else if (hasComingUp(nodes)) {
    const render: ComingUpRender = {
      steps: () => stepList(false),
      planned: (params, formats) => <PlannedParams params={params} formats={formats} />,
      held: (call, formats) => <HeldCallView tool={call} formats={formats} onApprove={onApprove} />,
      secret: (call) => <CredentialCard call={call} onReject={onReject} />,
      question: (call) => <QuestionCard call={call} onApprove={onApprove} />,
    };
    body = <ComingUpPanel nodes={nodes} liveSteps={liveSteps} title={title} render={render} actions={controls} planId={tool.id} />;
  } else {
    body = (
      <>
        {(title || fallback) && (
          <div className="tovrel-chat-op-head">
            <span className="tovrel-chat-op-name">{title || fallback}</span>
          </div>
        )}
        {stepList(true)}
      </>
    );
  }

  const asks = !below && tool.status === "suspended" && showsProgramApproval(tool, liveSteps) && !onlyHeldIsCard(liveSteps) && onApprove && onReject;
  return (
    <div className={classes.join(" ")} data-tool={tool.name} data-effect="program" data-tool-id={tool.id}>
      {body}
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
