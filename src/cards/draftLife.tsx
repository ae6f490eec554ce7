// The one life the approvable draft cards (transfers, statements, messages) share: an approval
// sheet while the person may approve, a held sheet where someone else must, a settled card after,
// and a planned card for a plan step that has not run.
import { useRef, useState, type ComponentType } from "react";
import type { ToolCall } from "../conversationModel/records";
import { ApproveAlwaysMenu } from "./ApproveAlwaysMenu";
import { awaitsApproval } from "../conversationModel/approvals";
import type { CardActionSet, LiveCardProps, PlanOutcome } from "../conversationModel/cardKinds";
import type { AlwaysRule } from "../conversationModel/cardRecord";
import { errorLine, metaLine } from "../conversationModel/cardRecord";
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

/**
 * One decision per card: the first approve, "always" choice or decline wins, and the card's
 * buttons stay disabled until the call moves on, so a double click sends one request.
 */
export function useOneDecision() {
  const taken = useRef(false);
  const [decided, setDecided] = useState(false);
  return {
    decided,
    once(act: () => void): void {
      if (taken.current) return;
      taken.current = true;
      setDecided(true);
      act();
    },
  };
}

/**
 * A sheet's approve and decline, each at most once: the sent flag first, then the edits (only
 * when something changed) and the chosen rule.
 */
export function useSheetDecision(call: ToolCall, actions: CardActionSet, onSent: () => void) {
  const one = useOneDecision();
  return {
    decided: one.decided,
    approve: (overrideArgs: Record<string, unknown> | undefined, always?: AlwaysRule) =>
      one.once(() => {
        onSent();
        actions.approve?.(call.id, { ...(overrideArgs ? { overrideArgs } : {}), ...(always ? { always } : {}) });
      }),
    decline: actions.reject && (() => one.once(() => actions.reject?.(call.id))),
  };
}

export function EditedNote({ onUndo }: { onUndo: () => void }) {
  return (
    <div className="tovrel-chat-draft-note">
      {"Edited · "}
      <button type="button" onClick={onUndo}>
        Undo
      </button>
    </div>
  );
}

export function DraftFoot({
  call,
  edited,
  onApprove,
  onDecline,
  approveLabel,
  declineLabel = "Decline",
  prefixRules = true,
  disabled = false,
}: {
  call: ToolCall;
  edited: Record<string, unknown>;
  onApprove: (always?: AlwaysRule) => void;
  /** Without it (no way to decline here) the foot has no decline button. */
  onDecline?: () => void;
  approveLabel: string;
  declineLabel?: string;
  prefixRules?: boolean;
  disabled?: boolean;
}) {
  return (
    <fieldset className="contents" disabled={disabled}>
      <div className="tovrel-chat-draft-foot">
        {onDecline && (
          <button type="button" className="tovrel-chat-tool-reject" onClick={onDecline}>
            {declineLabel}
          </button>
        )}
        <span className="tovrel-chat-draft-split">
          <button type="button" className="tovrel-chat-tool-approve" onClick={() => onApprove()}>
            {approveLabel}
          </button>
          <ApproveAlwaysMenu call={call} input={edited} prefixRules={prefixRules} onChoose={(rule) => onApprove(rule)} />
        </span>
      </div>
    </fieldset>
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
  tone,
  extra,
  sent,
  working,
  runningMeta,
  errorText = errorLine,
}: {
  call: ToolCall;
  chip: string;
  tone?: ChipTone;
  extra?: string;
  sent: boolean;
  /** What the card does while the approved call runs ("Sending…"). */
  working: string;
  /** The head's meta while the call runs; none unless given. */
  runningMeta?: string;
  /** How a failure's error is cut to one line. */
  errorText?: (error: string) => string;
}) {
  const running = call.status === "running";
  const at = (call.approval as { at?: string } | undefined)?.at;
  const meta = running ? runningMeta : metaLine(at, extra) || call.title;
  return (
    <>
      <CardHead chip={chip} tone={tone ?? STATUS_TONE[call.status]} meta={meta} />
      {running && (sent || call.edited) && <div className="tovrel-chat-draft-pulse">{working}</div>}
      {call.status === "failed" && call.error && <div className="tovrel-chat-draft-error">{errorText(call.error)}</div>}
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

type SheetProps = { call: ToolCall; actions: CardActionSet; onSent: () => void };

/** Picks the sheet, held sheet or settled card for the call as it stands, keeping the sent flag across them. */
export function DraftLife({
  call,
  actions,
  sheet: Sheet,
  held: Held,
  settled: Settled,
}: LiveCardProps & {
  sheet: ComponentType<SheetProps>;
  held: ComponentType<{ call: ToolCall }>;
  settled: ComponentType<{ call: ToolCall; sent: boolean }>;
}) {
  const [sent, setSent] = useState(false);
  const phase = draftPhase(call, actions);
  if (phase === "sheet") return <Sheet call={call} actions={actions} onSent={() => setSent(true)} />;
  if (phase === "held") return <Held call={call} />;
  return <Settled call={call} sent={sent} />;
}
