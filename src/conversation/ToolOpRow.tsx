// One tool call as a compact row: its name, a line of what it did, how long it took or where it
// stands, the buttons that answer it while it waits, and, opened, what it was asked and returned.
import { useContext, useState } from "react";
import { inputGist, messagesOf, threadTitle, wordsOf } from "../conversationModel/activity";
import { showsProgramApproval } from "../conversationModel/approvals";
import { ClientToolsHereContext, SupersededFailuresContext, type Approve, type Reject, type RenderAssetPreview } from "../conversationModel/contexts";
import { errorTitle, programResult, summarizeValue } from "../conversationModel/errorTitles";
import { DeviceOnlyNotice } from "./OpDetail";
import { Chevron } from "../cards/pieces";
import { planHasSteps, PlanOpRow } from "./PlanOpRow";
import { planTitle, programOf } from "../conversationModel/planModel";
import { previewOf } from "../conversationModel/preview";
import { CallBody } from "./CallBody";
import { ProgramTree } from "./ProgramTree";
import type { ToolCall } from "../conversationModel/records";
import { callDuration, formatDuration, statusWord, toolDisplayName } from "../conversationModel/toolTexts";

export type ToolOpRowProps = {
  tool: ToolCall;
  count?: number;
  onApprove?: Approve;
  onReject?: Reject;
  liveSteps?: readonly ToolCall[];
  renderAssetPreview?: RenderAssetPreview;
  startOpen?: boolean;
};

const isPlan = (tool: ToolCall) => tool.name === "run_program";

const hasInput = (input: unknown): boolean =>
  typeof input === "string" ? input !== "" : input !== null && typeof input === "object" && Object.keys(input).length > 0;

/** The row's one line: what went wrong, the mail it read, what it returned, or what it was asked. */
export function rowSummary(tool: ToolCall): string {
  if (tool.status === "failed" && tool.error) return errorTitle(tool.error).title;
  const messages = messagesOf(tool);
  if (messages.length > 0) return threadTitle(messages, wordsOf(tool)?.many);
  if (tool.status === "completed") {
    const result = isPlan(tool) ? programResult(tool.output) : summarizeValue(tool.output);
    if (result) return result;
  }
  if (isPlan(tool)) {
    const program = programOf(tool.input);
    if (typeof program === "string") return program;
    if (Array.isArray(program)) return `${program.length} ${program.length === 1 ? "step" : "steps"}`;
    return "";
  }
  return inputGist(tool.input);
}

export function ToolOpRow(props: ToolOpRowProps) {
  const { tool, liveSteps = [] } = props;
  if (isPlan(tool) && planHasSteps(tool, liveSteps))
    return <PlanOpRow tool={tool} onApprove={props.onApprove} onReject={props.onReject} liveSteps={liveSteps} renderAssetPreview={props.renderAssetPreview} />;
  return <CallRow {...props} />;
}

function CallRow({ tool, count = 1, onApprove, onReject, renderAssetPreview, startOpen = false }: ToolOpRowProps) {
  const [open, setOpen] = useState(startOpen);
  const clientToolsHere = useContext(ClientToolsHereContext);
  const superseded = useContext(SupersededFailuresContext).has(tool.id);
  const plan = isPlan(tool);
  const preview = !plan && tool.status === "completed" && renderAssetPreview ? previewOf(tool) : undefined;
  const nodes = plan ? programOf(tool.input) : undefined;
  const canOpen = plan
    ? Array.isArray(nodes) && nodes.length > 0
    : Boolean(preview) || hasInput(tool.input) || (tool.output !== undefined && tool.output !== null) || (tool.status === "failed" && Boolean(tool.error));
  const name = (plan && planTitle(tool.input)) || toolDisplayName(tool.name, tool.title);
  const summary = rowSummary(tool);
  let meta = "";
  if (tool.status === "completed") {
    const took = callDuration(tool);
    meta = took === undefined ? "" : formatDuration(took);
  } else if (tool.status !== "running") meta = statusWord(tool.status);

  const suspended = tool.status === "suspended";
  const deviceOnly = suspended && tool.target === "client" && clientToolsHere === false;
  const asks = suspended && !deviceOnly && showsProgramApproval(tool);

  const classes = ["tovrel-chat-op", `tovrel-chat-op-${tool.status}`];
  if (superseded) classes.push("tovrel-chat-op-superseded");
  if (canOpen) classes.push("tovrel-chat-op-expandable");
  if (open && canOpen) classes.push("tovrel-chat-op-open");

  const line = (
    <>
      <span className="tovrel-chat-op-name">{name}</span>
      {summary && <span className="tovrel-chat-op-summary">{summary}</span>}
      {count > 1 && <span className="tovrel-chat-op-count">×{count}</span>}
      {meta && <span className="tovrel-chat-op-meta">{meta}</span>}
      {canOpen && <Chevron open={open} />}
    </>
  );

  return (
    <div className={classes.join(" ")} data-tool={tool.name} data-effect={plan ? "program" : (tool.effect ?? "unknown")} data-tool-id={tool.id}>
      {canOpen ? (
        <button type="button" className="tovrel-chat-op-head" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
          {line}
        </button>
      ) : (
        <div className="tovrel-chat-op-head">{line}</div>
      )}
      {open && canOpen && (
        <div className="tovrel-chat-op-body">
          {plan ? (
            <ProgramTree nodes={Array.isArray(nodes) ? nodes : []} />
          ) : (
            <CallBody tool={tool} preview={preview} renderAssetPreview={renderAssetPreview} />
          )}
        </div>
      )}
      {deviceOnly && <DeviceOnlyNotice />}
      {asks && onApprove && onReject && (
        <div className="tovrel-chat-tool-actions">
          <button type="button" className="tovrel-chat-tool-approve" onClick={() => void onApprove(tool.id)}>
            {tool.target === "client" ? "Run" : "Approve"}
          </button>
          <button type="button" className="tovrel-chat-tool-reject" onClick={() => void onReject(tool.id)}>
            Reject
          </button>
        </div>
      )}
    </div>
  );
}
