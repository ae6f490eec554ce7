// The parts of one message, in order, as the conversation draws them.
import { useState, type ReactNode } from "react";
import { CredentialCard } from "../cards/CredentialCard";
import { ConnectCard } from "../cards/ConnectCard";
import { isConnectTool } from "../conversationModel/connectLink";
import { QuestionCard } from "../cards/QuestionCard";
import { AssetSelectionBlock } from "./AssetSelectionBlock";
import { CardActions, hasCard } from "./CardActions";
import { renderMarkdown } from "../cards/ChatMarkdown";
import type { Approve, Reject, RenderAssetPreview } from "../conversationModel/contexts";
import { groupRepeats, isQuestionCall, isSignInCall } from "../conversationModel/listHelpers";
import { Chevron, FileAttachment, isShownOutput, ShownOutput } from "../cards/pieces";
import { OutsideLink } from "../ui/OutsideLink";
import type { MessagePart, ToolCall } from "../conversationModel/records";
import { lastParagraph, linkifyText } from "../conversationModel/text";
import { ToolOpRow } from "./ToolOpRow";

/** How often `renderParts` ran; the benchmark reads it to count rows drawn per streamed delta. */
export const renderCounts = { renderParts: 0 };
// A benchmark build shows the counter to the page it measures; other builds never do.
if (import.meta.env.VITE_TOVREL_BENCH) (window as { __tovrelRenderCounts?: typeof renderCounts }).__tovrelRenderCounts = renderCounts;

export type ChildrenMap = ReadonlyMap<string, ToolCall[]>;

export function childrenByParent(parts: readonly MessagePart[]): Map<string, ToolCall[]> {
  const map = new Map<string, ToolCall[]>();
  for (const part of parts) {
    if (part?.type !== "tool" || !part.tool.parentId) continue;
    const list = map.get(part.tool.parentId) ?? [];
    list.push(part.tool);
    map.set(part.tool.parentId, list);
  }
  return map;
}

export function LinkifiedText({ text }: { text: string }) {
  const runs = linkifyText(text);
  if (runs.length === 1 && runs[0].type === "text") return <>{text}</>;
  return (
    <>
      {runs.map((run, index) => (run.type === "link" ? <OutsideLink key={index} href={run.url}>{run.url}</OutsideLink> : <span key={index}>{run.value}</span>))}
    </>
  );
}

export function ReasoningBlock({ text }: { text: string }) {
  const [open, setOpen] = useState(false);
  const peek = open ? "" : lastParagraph(text);
  return (
    <div className={open ? "tovrel-chat-reasoning is-open" : "tovrel-chat-reasoning"}>
      <button type="button" className="tovrel-chat-reasoning-head" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
        <span className="tovrel-chat-reasoning-mark" aria-hidden="true">
          ✶
        </span>
        <span className="tovrel-chat-reasoning-label">Thinking</span>
        {peek && <span className="tovrel-chat-reasoning-peek">{peek}</span>}
        <Chevron open={open} />
      </button>
      {open && <div className="tovrel-chat-reasoning-body">{text}</div>}
    </div>
  );
}

export type ToolRunOptions = { onApprove?: Approve; onReject?: Reject; renderAssetPreview?: RenderAssetPreview };

export function renderToolRuns(calls: readonly ToolCall[], children: ChildrenMap, options: ToolRunOptions, keyPrefix: string): ReactNode[] {
  const { onApprove, onReject, renderAssetPreview } = options;
  return groupRepeats(calls).map(({ first: call, count }) => {
    const key = `${keyPrefix}-${call.id}`;
    if (isShownOutput(call)) return <ShownOutput key={key} tool={call} />;
    if (isQuestionCall(call)) return <QuestionCard key={key} call={call} onApprove={onApprove} />;
    if (isSignInCall(call)) return <CredentialCard key={key} call={call} onReject={onReject} />;
    if (isConnectTool(call)) return <ConnectCard key={key} call={call} />;
    return (
      <ToolOpRow
        key={key}
        tool={call}
        count={count}
        onApprove={onApprove}
        onReject={onReject}
        liveSteps={children.get(call.id)}
        renderAssetPreview={renderAssetPreview}
      />
    );
  });
}

export type RenderPartsOptions = ToolRunOptions & {
  role: "user" | "assistant";
  footSet?: ReadonlySet<string>;
  interstitials?: ReadonlySet<MessagePart>;
  reasoning?: ReadonlyMap<MessagePart, string | undefined>;
};

const hasReadyCard = (call: ToolCall) => !call.parentId && hasCard(call);

export function renderParts(parts: readonly MessagePart[], options: RenderPartsOptions): ReactNode[] {
  renderCounts.renderParts++;
  const { role, footSet, interstitials, reasoning, renderAssetPreview } = options;
  const children = childrenByParent(parts);
  const drawn: ReactNode[] = [];
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i];
    if (!part) continue;
    switch (part.type) {
      case "text":
        if (part.text) {
          const className = interstitials?.has(part) ? "tovrel-chat-text tovrel-chat-text-interstitial" : "tovrel-chat-text";
          drawn.push(
            <div key={`text-${i}`} className={className}>
              {role === "assistant" ? renderMarkdown(part.text) : <LinkifiedText text={part.text} />}
            </div>,
          );
        }
        break;
      case "reasoning": {
        const text = reasoning?.has(part) ? reasoning.get(part) : part.text;
        if (text?.trim()) drawn.push(<ReasoningBlock key={`reasoning-${i}`} text={text} />);
        break;
      }
      case "file": {
        const start = i;
        const files: string[] = [];
        while (parts[i]?.type === "file") files.push((parts[i++] as Extract<MessagePart, { type: "file" }>).url);
        i--;
        drawn.push(
          <div key={`files-${start}`} className="tovrel-chat-files">
            {files.map((url, index) => (
              <FileAttachment key={index} url={url} />
            ))}
          </div>,
        );
        break;
      }
      case "asset_selection":
        drawn.push(<AssetSelectionBlock key={`assets-${i}`} part={part} renderAssetPreview={renderAssetPreview} />);
        break;
      case "tool": {
        if (footSet?.has(part.tool.id)) break;
        if (hasReadyCard(part.tool)) {
          drawn.push(<CardActions key={`card-${part.tool.id}`} call={part.tool} />);
          break;
        }
        const run: ToolCall[] = [];
        // Keyed by where the run starts: a call that joins its end while the turn streams must
        // not draw the calls before it anew.
        const start = i;
        while (i < parts.length) {
          const next = parts[i];
          if (next?.type !== "tool" || footSet?.has(next.tool.id) || hasReadyCard(next.tool)) break;
          run.push(next.tool);
          i++;
        }
        drawn.push(...renderToolRuns(run.filter((call) => !call.parentId), children, options, `op${start}`));
        i--;
        break;
      }
    }
  }
  return drawn;
}
