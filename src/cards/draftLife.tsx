// The one life the approvable draft cards (transfers, statements, messages) share: an approval
// sheet while the person may approve, a held sheet where someone else must, a settled card after,
// and a planned card for a plan step that has not run.
import { useState } from "react";
import type { ToolCall } from "../conversation/records";
import { ApproveAlwaysMenu } from "./ApproveAlwaysMenu";
import { awaitsApproval } from "./approvals";
import type { CardActionSet, PlanOutcome } from "./cardKinds";
import type { AlwaysRule } from "./cardRecord";
import { errorLine, metaLine } from "./cardRecord";
import { CardHead, type ChipTone } from "./CardParts";

export type DraftPhase = "sheet" | "held" | "settled";

export function draftPhase(call: ToolCall, actions: CardActionSet): DraftPhase {
  if (!awaitsApproval(call)) return "settled";
  return actions.approve ? "sheet" : "held";
}

export function draftClassName(phase: DraftPhase, kindClass: string | undefined, call: Pick<ToolCall, "status">): string {
  const kind = kindClass ? ` ${kindClass}` : "";
  if (phase === "sheet") return `tovrel-chat-draft is-sheet${kind}`;
  if (phase === "held") return `tovrel-chat-draft is-sheet is-held${kind}`;
  return `tovrel-chat-draft${call.status === "running" ? "" : " is-settled"}${kind}`;
}

export const plannedClassName = (outcome: PlanOutcome): string =>
  `tovrel-chat-draft is-planned${outcome === "not-run" ? " is-settled" : ""}`;

const sameInput = (a: Record<string, unknown>, b: Record<string, unknown>): boolean => JSON.stringify(a) === JSON.stringify(b);

/**
 * The card's side of an approval: the local sent flag is set first, so the card shows the action
 * in progress before the engine's answer; the edits travel only when something changed.
 */
export function useDraftApproval(call: ToolCall, actions: CardActionSet) {
  const [sent, setSent] = useState(false);
  return {
    sent,
    approve: (edited: Record<string, unknown>, always?: AlwaysRule) => {
      setSent(true);
      actions.approve?.(call.id, {
        ...(sameInput(edited, call.input) ? {} : { overrideArgs: edited }),
        ...(always ? { always } : {}),
      });
    },
    reject: () => actions.reject?.(call.id),
  };
}

export function DraftFoot({
  call,
  edited,
  onApprove,
  onDecline,
  approveLabel,
  declineLabel = "Decline",
}: {
  call: ToolCall;
  edited: Record<string, unknown>;
  onApprove: (always?: AlwaysRule) => void;
  onDecline: () => void;
  approveLabel: string;
  declineLabel?: string;
}) {
  return (
    <div className="tovrel-chat-draft-foot">
      <button type="button" className="tovrel-chat-tool-reject" onClick={onDecline}>
        {declineLabel}
      </button>
      <span className="tovrel-chat-draft-split">
        <button type="button" className="tovrel-chat-tool-approve" onClick={() => onApprove()}>
          {approveLabel}
        </button>
        <ApproveAlwaysMenu call={call} input={edited} onChoose={(rule) => onApprove(rule)} />
      </span>
    </div>
  );
}

export function HeldLine() {
  return <div className="tovrel-chat-draft-pulse">Waiting for approval</div>;
}

const STATUS_TONE: Partial<Record<ToolCall["status"], ChipTone>> = {
  completed: "done",
  failed: "failed",
  rejected: "quiet",
};

/** The settled head: the status chip, then when it was approved (or the call's title), and a failure's first line. */
export function SettledHead({
  call,
  chip,
  extra,
  sent,
  working,
}: {
  call: ToolCall;
  chip: string;
  extra?: string;
  sent: boolean;
  /** What the card does while the approved call runs ("Sending…"). */
  working: string;
}) {
  const running = call.status === "running";
  const at = (call.approval as { at?: string } | undefined)?.at;
  const meta = running ? undefined : metaLine(at, extra) || call.title;
  return (
    <>
      <CardHead chip={chip} tone={STATUS_TONE[call.status]} meta={meta} />
      {running && (sent || call.edited) && <div className="tovrel-chat-draft-pulse">{working}</div>}
      {call.status === "failed" && call.error && <div className="tovrel-chat-draft-error">{errorLine(call.error)}</div>}
    </>
  );
}

export function PlannedHead({ outcome, title, chip }: { outcome: PlanOutcome; title: string; chip: string }) {
  return outcome === "next" ? (
    <CardHead chip="Up next" tone="quiet" meta={title} />
  ) : (
    <CardHead chip={chip} tone="quiet" meta="the plan ended before it" />
  );
}
