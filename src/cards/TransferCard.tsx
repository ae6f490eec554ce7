// Money leaving an account: a transfer through a provider, or the pay button of a checkout page an
// agent works. The person sees what the provider or the page itself shows before approving.
import { useState } from "react";
import type { ToolCall } from "../conversationModel/records";
import { awaitsApproval } from "../conversationModel/approvals";
import { isTransfer, type CardActionSet, type LiveCardProps, type PlannedCardProps } from "../conversationModel/cardKinds";
import { CardHead, DetailsList, RecipientLine, useCardRect, type ChipTone } from "./CardParts";
import { cardOf, errorLine, trimmedText } from "../conversationModel/cardRecord";
import { DraftFoot, DraftLife, EditedNote, HeldLine, PlannedHead, SettledHead, draftClassName, plannedClassName, useOneDecision, useSheetDecision } from "./draftLife";
import { showPlaceholders } from "../conversationModel/prose";
import { referenceKey, transferInfo, transferInfoFrom, type TransferInfo } from "../conversationModel/transfer";

const KIND_CLASS = "tovrel-chat-transfer";
const SUMMARY_KEYS = ["reference", "targetAmount", "sourceAmount", "transferAmount", "sourceCurrency", "targetCurrency", "transferCurrency", "accountId"];

export function PayCard({ call, actions, upload }: LiveCardProps) {
  return isTransfer(call) ? <TransferCard call={call} actions={actions} upload={upload} /> : <PressToPayCard call={call} actions={actions} />;
}

export function TransferCard({ call, actions }: LiveCardProps) {
  return <DraftLife call={call} actions={actions} sheet={TransferApprovalSheet} held={TransferHeldSheet} settled={TransferSettledCard} />;
}

export function TransferDetails({ call }: { call: ToolCall }) {
  const card = cardOf(call);
  const left = new Set([card.to, referenceKey(card), ...SUMMARY_KEYS]);
  const entries = Object.entries(call.input ?? {}).filter(([key, value]) => !left.has(key) && value !== undefined && value !== null && value !== "");
  return <DetailsList entries={entries} />;
}

function ToRow({ info }: { info: TransferInfo }) {
  return (
    <div className="tovrel-chat-draft-row tovrel-chat-transfer-to">
      <span className="tovrel-chat-draft-row-label">To</span> <b>{info.to || "Recipient"}</b>
      {info.recipientAccount && ` · ${info.recipientAccount}`}
      {info.site && <span className="tovrel-chat-transfer-site">{info.site}</span>}
    </div>
  );
}

function Figure({ info, lead, subline }: { info: TransferInfo; lead: string; subline: string }) {
  return (
    <div className="tovrel-chat-transfer-body">
      {info.figure && (
        <div className="tovrel-chat-transfer-figure">
          <span className="tovrel-chat-transfer-amount">{info.figure}</span>
          {info.send && info.receive && info.send !== info.receive && <span className="tovrel-chat-transfer-send">{`${lead}${info.send}`}</span>}
        </div>
      )}
      {subline && <div className="tovrel-chat-transfer-subline">{subline}</div>}
    </div>
  );
}

function TransferApprovalSheet({ call, actions, onSent }: { call: ToolCall; actions: CardActionSet; onSent: () => void }) {
  const info = transferInfo(call);
  const [reference, setReference] = useState(info.reference);
  const decision = useSheetDecision(call, actions, onSent);
  const ref = useCardRect(call.id);
  const edited = reference !== info.reference;
  const input = call.input ?? {};
  const approved = edited ? { ...input, [referenceKey(cardOf(call))]: reference } : input;

  return (
    <div ref={ref} className={draftClassName("sheet", KIND_CLASS, call)}>
      <ToRow info={info} />
      {edited && <EditedNote onUndo={() => setReference(info.reference)} />}
      <Figure info={info} lead="You send " subline={info.subline} />
      <label className="tovrel-chat-draft-line">
        <span>Ref</span>
        <input type="text" value={reference} placeholder="Add a reference" onChange={(event) => setReference(event.target.value)} />
      </label>
      <TransferDetails call={call} />
      <DraftFoot
        call={call}
        edited={approved}
        onApprove={(always) => decision.approve(edited ? approved : undefined, always)}
        onDecline={decision.decline}
        approveLabel={info.figure ? `Send ${info.figure}` : "Create transfer"}
        declineLabel="Don't send"
        disabled={decision.decided}
      />
    </div>
  );
}

function TransferHeldSheet({ call }: { call: ToolCall }) {
  const info = transferInfo(call);
  return (
    <div className={draftClassName("held", KIND_CLASS, call)}>
      <ToRow info={info} />
      <Figure info={info} lead="You send " subline={info.subline} />
      {info.reference && (
        <div className="tovrel-chat-draft-row">
          <span className="tovrel-chat-draft-row-label">Ref</span> <b>{info.reference}</b>
        </div>
      )}
      <TransferDetails call={call} />
      <HeldLine />
    </div>
  );
}

export function transferChip(call: Pick<ToolCall, "status" | "edited">, sent: boolean): string {
  if (call.status === "completed") return "Sent";
  if (call.status === "rejected" || call.status === "failed") return "Not sent";
  return sent || call.edited ? "Sending" : "To send";
}

function TransferSettledCard({ call, sent }: { call: ToolCall; sent: boolean }) {
  const info = transferInfo(call);
  const ref = useCardRect(call.id);
  return (
    <div ref={ref} className={draftClassName("settled", KIND_CLASS, call)}>
      <SettledHead
        call={call}
        chip={transferChip(call, sent)}
        extra={info.site}
        runningMeta={info.site || call.title}
        sent={sent}
        working="Sending transfer"
      />
      <RecipientLine to={info.to} edited={call.edited} lead="Transfer" />
      <Figure info={info} lead="Sent " subline={info.settledSubline} />
    </div>
  );
}

export function PlannedTransferCard({ card, input, title, outcome }: PlannedCardProps) {
  const params = Object.fromEntries(Object.entries(input).map(([key, value]) => [key, typeof value === "string" ? showPlaceholders(value) : value]));
  const info = transferInfoFrom(card, params);
  return (
    <div className={plannedClassName(outcome)}>
      <PlannedHead outcome={outcome} title={title} chip="Not sent" />
      <RecipientLine to={info.to} lead="Transfer" />
      <Figure info={info} lead="You send " subline={info.subline} />
      {info.reference && (
        <div className="tovrel-chat-draft-line">
          <span>Reference</span> {info.reference}
        </div>
      )}
    </div>
  );
}

const PRESS_CHIPS: Partial<Record<ToolCall["status"], [string, ChipTone]>> = {
  completed: ["Pressed", "done"],
  failed: ["Not pressed", "quiet"],
  rejected: ["Not paid", "quiet"],
};

export function PressToPayCard({ call, actions }: { call: ToolCall; actions: CardActionSet }) {
  const one = useOneDecision();
  const card = cardOf(call);
  const input = call.input ?? {};
  const shown = card.shown;
  const total = trimmedText(shown?.total);
  const live = call.status === "suspended" || call.status === "running";
  const figure = total || trimmedText(input.amount);
  const source = total
    ? live
      ? "Total on the page"
      : "Total on the page when you were asked"
    : `The agent's figure. ${shown ? "The page shows no total." : "Couldn't read the page."}`;
  const [chip, tone] = PRESS_CHIPS[call.status] ?? [call.status === "running" ? "Pressing" : "To pay", undefined];
  const what = trimmedText(input.what);
  const says = trimmedText(shown?.says) || trimmedText(input.label);
  return (
    <div className={`tovrel-chat-draft tovrel-chat-pay${live ? "" : " is-settled"}`}>
      <CardHead chip={chip} tone={tone} meta={trimmedText(shown?.site) || undefined} />
      {figure && <div className="tovrel-chat-transfer-amount">{figure}</div>}
      <div className="tovrel-chat-transfer-subline">{source}</div>
      {what && (
        <div className="tovrel-chat-pay-what">
          <span className="tovrel-chat-draft-row-label">In the agent's words</span> {what}
        </div>
      )}
      <div className="tovrel-chat-pay-says">{`Presses “${says}”`}</div>
      {call.status === "failed" && call.error && <div className="tovrel-chat-draft-error">{errorLine(call.error)}</div>}
      {awaitsApproval(call) && actions.approve && (
        <fieldset className="contents" disabled={one.decided}>
          <div className="tovrel-chat-draft-foot">
            {actions.reject && (
              <button type="button" className="tovrel-chat-tool-reject" onClick={() => one.once(() => actions.reject?.(call.id))}>
                Don't pay
              </button>
            )}
            <button type="button" className="tovrel-chat-tool-approve" onClick={() => one.once(() => actions.approve?.(call.id, {}))}>
              {total ? `Pay ${total}` : "Approve"}
            </button>
          </div>
        </fieldset>
      )}
    </div>
  );
}
