// The step list of a plan, the window that keeps a running plan to three rows, and the views of a
// step not yet run (what it will run) and of a step held for approval (its texts, editable).
import { useState, type ReactNode } from "react";
import { awaitsApproval } from "../conversationModel/approvals";
import type { ToolFormats } from "../conversationModel/cardRecord";
import { hasCard, hasPlannedCard } from "../conversationModel/cardKinds";
import { renderPlannedCard } from "../cards/cardViews";
import { isConnectTool } from "../conversationModel/connectLink";
import { ConnectCard } from "../cards/ConnectCard";
import { CredentialCard } from "../cards/CredentialCard";
import { HtmlMessageFrame } from "../cards/HtmlMessageFrame";
import { proseFields, type ProseField } from "../conversationModel/prose";
import { QuestionCard } from "../cards/QuestionCard";
import { CallBody } from "./CallBody";
import { CardActions } from "./CardActions";
import { renderMarkdown } from "../cards/ChatMarkdown";
import type { Approve, RenderAssetPreview } from "../conversationModel/contexts";
import { Chevron, JsonText } from "../cards/pieces";
import { frontierOf, isArmRow, matchStepRows, windowRows, type MatchedRow, type ProgramStep } from "../conversationModel/planSteps";
import { previewOf } from "../conversationModel/preview";
import type { ToolCall } from "../conversationModel/records";
import { toolDisplayName } from "../conversationModel/toolTexts";

type Drawing = { onApprove?: Approve; renderAssetPreview?: RenderAssetPreview };

export type ProgramStepListProps = Drawing & {
  nodes: unknown;
  liveSteps: readonly ToolCall[];
  parentStatus: string;
  superseded?: boolean;
  windowed: boolean;
};

export function ProgramStepList({ nodes, liveSteps, parentStatus, superseded = false, windowed, onApprove, renderAssetPreview }: ProgramStepListProps) {
  const rows = matchStepRows(nodes, liveSteps, parentStatus, superseded);
  if (rows.length === 0) return null;
  return <StepWindow rows={rows.map((row) => drawRow(row, { onApprove, renderAssetPreview }))} frontier={frontierOf(rows)} windowed={windowed} />;
}

function drawRow({ row, calls, status, meta, quiet }: MatchedRow, drawing: Drawing): ReactNode {
  if (isArmRow(row))
    return (
      <div key={row.key} className="tovrel-chat-step-arm">
        {row.label}
      </div>
    );
  return <StepRow key={row.key} step={row} matched={calls} status={status} quiet={quiet} meta={meta} {...drawing} />;
}

export function StepWindow({ rows, frontier, windowed }: { rows: ReactNode[]; frontier: number; windowed: boolean }) {
  const [expanded, setExpanded] = useState(false);
  const cut = windowRows(rows.length, frontier, windowed, expanded);
  const more = cut.later;
  return (
    <div className="tovrel-chat-op-steps">
      {(cut.earlier > 0 || expanded) && (
        <button type="button" className="tovrel-chat-steps-toggle" onClick={() => setExpanded((was) => !was)}>
          {expanded ? "Show fewer" : `${cut.earlier} earlier`}
        </button>
      )}
      {rows.slice(cut.from, cut.to)}
      {more > 0 && <div className="tovrel-chat-steps-more">{`+${more} more step${more === 1 ? "" : "s"}`}</div>}
    </div>
  );
}

export type StepRowProps = Drawing & { step: ProgramStep; matched: readonly ToolCall[]; status: string; quiet?: boolean; meta: string };

const hasKeys = (value: unknown): boolean => value !== null && typeof value === "object" && Object.keys(value).length > 0;

export function StepRow({ step, matched, status, quiet = false, meta, onApprove, renderAssetPreview }: StepRowProps) {
  const [open, setOpen] = useState(false);
  const first = matched[0];
  const loop = step.marker === "loop";
  if (first?.card?.as === "sign_in") return <CredentialCard call={first} />;
  if (first && isConnectTool(first)) return <ConnectCard call={first} />;
  if (first?.card?.as === "question") return <QuestionCard call={first} onApprove={onApprove} />;
  if (!loop && first && hasCard(first)) return <CardActions call={first} />;
  const params = step.params ?? {};
  if (!loop && !first && (status === "pending" || status === "skipped") && hasPlannedCard(step.card, params))
    return renderPlannedCard(step.card!, params, step.formats as ToolFormats | undefined, toolDisplayName(step.name, step.title), status === "pending" ? "next" : "not-run");

  const preview = matched.length === 1 && first?.status === "completed" && renderAssetPreview ? previewOf(first) : undefined;
  const planned = !first && hasKeys(params);
  const canOpen =
    planned || (first !== undefined && (Boolean(preview) || hasKeys(first.input) || (first.output !== undefined && first.output !== null) || Boolean(first.error)));
  const classes = ["tovrel-chat-op", "tovrel-chat-step", `tovrel-chat-op-${status}`];
  if (quiet) classes.push("tovrel-chat-op-superseded");
  if (step.marker) classes.push(`tovrel-chat-step-${step.marker}`);
  if (canOpen) classes.push("tovrel-chat-op-expandable");
  if (open && canOpen) classes.push("tovrel-chat-op-open");
  const line = (
    <>
      <span className="tovrel-chat-op-name">{toolDisplayName(step.name, step.title)}</span>
      {step.summary && <span className="tovrel-chat-op-summary">{step.summary}</span>}
      {meta && <span className="tovrel-chat-op-meta">{meta}</span>}
      {canOpen && <Chevron open={open} />}
    </>
  );
  return (
    <div className={classes.join(" ")} data-step={step.key} data-status={status} data-tool-id={first?.id}>
      {canOpen ? (
        <button type="button" className="tovrel-chat-op-head" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
          {line}
        </button>
      ) : (
        <div className="tovrel-chat-op-head">{line}</div>
      )}
      {first && awaitsApproval(first) && <HeldCallView tool={first} formats={step.formats as ToolFormats | undefined} onApprove={onApprove} />}
      {open && canOpen && (
        <div className="tovrel-chat-op-body">
          {first ? (
            <CallBody tool={first} preview={preview} renderAssetPreview={renderAssetPreview} nested />
          ) : (
            <PlannedParams params={params} formats={step.formats as ToolFormats | undefined} />
          )}
        </div>
      )}
    </div>
  );
}

function ProseView({ field }: { field: ProseField }) {
  if (field.media === "html") return <HtmlMessageFrame html={field.text} />;
  if (field.media === "markdown") return <div className="tovrel-chat-op-prose">{renderMarkdown(field.text)}</div>;
  return <div className="tovrel-chat-op-prose tovrel-chat-op-plain">{field.text}</div>;
}

export function PlannedParams({ params, formats = {} }: { params: Record<string, unknown>; formats?: ToolFormats }) {
  const prose = proseFields(params, formats);
  const rest = Object.fromEntries(
    Object.entries(params).filter(([key]) => !prose.some((field) => field.key === key) && !formats[key]?.textOf),
  );
  return (
    <div className="tovrel-chat-planned">
      {prose.map((field) => (
        <div key={field.key} className="tovrel-chat-planned-field">
          <div className="tovrel-chat-op-label">{field.key}</div>
          <ProseView field={field} />
        </div>
      ))}
      {Object.keys(rest).length > 0 && (
        <div className="tovrel-chat-planned-field">
          <div className="tovrel-chat-op-label">Will run</div>
          <JsonText value={rest} />
        </div>
      )}
    </div>
  );
}

type HeldProps = { tool: ToolCall; formats?: ToolFormats; onApprove?: Approve };

export function HeldCallView(props: HeldProps) {
  if (hasCard(props.tool)) return <CardActions call={props.tool} />;
  return <HeldCallEditor {...props} />;
}

const rowsFor = (text: string) => Math.min(14, text.split("\n").length + 1);

export function HeldCallEditor({ tool, formats, onApprove }: HeldProps) {
  const [edits, setEdits] = useState<Record<string, string>>({});
  const [reset, setReset] = useState(0);
  const fields = proseFields(tool.input ?? {}, (tool.formats as ToolFormats | undefined) ?? formats ?? {});
  if (fields.length === 0) return null;
  const edit = (field: ProseField, value: string | undefined) =>
    setEdits((was) => {
      const next = { ...was };
      // A field typed back to what it was is no edit, so the buttons go when nothing else changed.
      if (value === undefined || value === field.text) delete next[field.key];
      else next[field.key] = value;
      return next;
    });
  const edited = Object.keys(edits).length > 0;
  return (
    <div className="tovrel-chat-held" key={reset}>
      {fields.map((field) => (
        <div key={field.key} className="tovrel-chat-held-field">
          <span className="tovrel-chat-op-label">{field.key}</span>
          {field.media === "html" ? (
            <HtmlMessageFrame html={field.text} onEdit={(html) => edit(field, html)} />
          ) : field.media === "markdown" ? (
            <MarkdownFieldEditor text={edits[field.key] ?? field.text} onEdit={(text) => edit(field, text)} />
          ) : (
            <textarea
              className="tovrel-chat-held-text"
              aria-label={field.key}
              rows={rowsFor(edits[field.key] ?? field.text)}
              value={edits[field.key] ?? field.text}
              onChange={(event) => edit(field, event.target.value)}
            />
          )}
        </div>
      ))}
      {edited && (
        // A press here must not take focus from a Markdown field being edited: the field would fold
        // back into shorter rendered text and move these buttons out from under the pointer before
        // the press ends, so the click would land elsewhere.
        <div className="tovrel-chat-tool-actions" onMouseDown={(event) => event.preventDefault()}>
          <button type="button" className="tovrel-chat-tool-approve" onClick={() => void onApprove?.(tool.id, { overrideArgs: { ...tool.input, ...edits } })}>
            Approve with edits
          </button>
          <button
            type="button"
            className="tovrel-chat-tool-undo"
            onClick={() => {
              setEdits({});
              setReset((count) => count + 1);
            }}
          >
            Undo edits
          </button>
        </div>
      )}
    </div>
  );
}

export function MarkdownFieldEditor({ text, onEdit }: { text: string; onEdit: (text: string) => void }) {
  const [editing, setEditing] = useState(false);
  if (editing)
    return (
      <textarea
        className="tovrel-chat-held-text"
        autoFocus
        rows={rowsFor(text)}
        value={text}
        onChange={(event) => onEdit(event.target.value)}
        onBlur={() => setEditing(false)}
      />
    );
  return (
    <div
      role="button"
      tabIndex={0}
      className="tovrel-chat-held-markdown"
      onClick={() => setEditing(true)}
      onKeyDown={(event) => {
        if (event.key === "Enter") setEditing(true);
      }}
    >
      {renderMarkdown(text)}
    </div>
  );
}
