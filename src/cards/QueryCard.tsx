// An SQL statement the agent wants to run: what it does and to which table, editable before it
// runs, then what it did.
import { useState } from "react";
import type { ToolCall } from "../conversationModel/records";
import { statementOf } from "../conversationModel/cardKinds";
import type { CardActionSet, LiveCardProps, PlannedCardProps } from "../conversationModel/cardKinds";
import { AutoGrowTextarea, useCardRect } from "./CardParts";
import { bodyKeys, cardOf } from "../conversationModel/cardRecord";
import { DraftFoot, DraftLife, EditedNote, HeldLine, PlannedHead, SettledHead, draftClassName, plannedClassName, useSheetDecision } from "./draftLife";
import { firstLine } from "../conversationModel/mail";
import { showPlaceholders } from "../conversationModel/prose";
import { analyzeSql, queryInfo, type QueryInfo } from "../conversationModel/sql";

const KIND_CLASS = "tovrel-chat-query";

function QueryHeadRow({ info, edited }: { info: QueryInfo; edited?: boolean }) {
  return (
    <div className="tovrel-chat-query-head">
      <span className="tovrel-chat-query-verb" data-tone={info.verbTone}>
        {info.verb}
      </span>
      <b>{info.table || "SQL statement"}</b>
      {edited && <span className="tovrel-chat-draft-edited">edited</span>}
      {info.providerName && <span className="tovrel-chat-query-provider">{info.providerName}</span>}
    </div>
  );
}

function QueryApprovalSheet({ call, actions, onSent }: { call: ToolCall; actions: CardActionSet; onSent: () => void }) {
  const info = queryInfo(call);
  const [text, setText] = useState(info.sql);
  const decision = useSheetDecision(call, actions, onSent);
  const ref = useCardRect(call.id);
  const edited = text !== info.sql;
  const shown = edited ? analyzeSql(text, call.name, typeof call.cell?.name === "string" ? call.cell.name : undefined, call.output) : info;
  const key = bodyKeys(cardOf(call))[0] ?? "sql";
  const input = call.input ?? {};
  const approved = edited ? { ...input, [key]: text } : input;

  return (
    <div ref={ref} className={draftClassName("sheet", KIND_CLASS, call)}>
      <QueryHeadRow info={shown} />
      {edited && <EditedNote onUndo={() => setText(info.sql)} />}
      <AutoGrowTextarea className="tovrel-chat-draft-text tovrel-chat-query-sql" aria-label="Statement" value={text} onChange={(event) => setText(event.target.value)} />
      <DraftFoot
        call={call}
        edited={approved}
        onApprove={(always) => decision.approve(edited ? approved : undefined, always)}
        onDecline={decision.decline}
        approveLabel={shown.actionLabel}
        declineLabel="Don't run"
        prefixRules={!shown.compound}
        disabled={decision.decided}
      />
    </div>
  );
}

function QueryHeldSheet({ call }: { call: ToolCall }) {
  const info = queryInfo(call);
  return (
    <div className={draftClassName("held", KIND_CLASS, call)}>
      <QueryHeadRow info={info} />
      <pre className="tovrel-chat-query-pre is-held">{info.sql}</pre>
      <HeldLine />
    </div>
  );
}

export function queryChip(call: ToolCall, info: Pick<QueryInfo, "pastVerb" | "affectedRows">, running: boolean): string {
  if (call.status === "completed")
    return info.affectedRows === undefined ? info.pastVerb : `${info.pastVerb} · ${info.affectedRows} ${info.affectedRows === 1 ? "row" : "rows"}`;
  if (call.status === "rejected") return "Not run";
  if (call.status === "failed") return "Failed";
  return running ? "Running" : "To run";
}

function QuerySettledCard({ call, sent }: { call: ToolCall; sent: boolean }) {
  const info = queryInfo(call);
  const [open, setOpen] = useState(false);
  const ref = useCardRect(call.id);
  const going = sent || Boolean(call.edited);
  return (
    <div ref={ref} className={draftClassName("settled", KIND_CLASS, call)}>
      <SettledHead
        call={call}
        chip={queryChip(call, info, going)}
        extra={info.providerName}
        runningMeta={info.providerName || call.title}
        sent={going}
        working="Running query"
        errorText={firstLine}
      />
      <QueryHeadRow info={{ ...info, providerName: "" }} edited={call.edited} />
      <pre
        role="button"
        tabIndex={0}
        aria-expanded={open}
        className={`tovrel-chat-query-pre${open ? " is-open" : ""}`}
        onClick={() => setOpen(!open)}
        onKeyDown={(event) => {
          if (event.key === "Enter") setOpen(!open);
        }}
      >
        {info.sql}
      </pre>
    </div>
  );
}

export function QueryCard({ call, actions }: LiveCardProps) {
  return <DraftLife call={call} actions={actions} sheet={QueryApprovalSheet} held={QueryHeldSheet} settled={QuerySettledCard} />;
}

export function PlannedQueryCard({ card, input, title, outcome }: PlannedCardProps) {
  const statement = showPlaceholders(statementOf(card, input));
  const info = analyzeSql(statement, "");
  return (
    <div className={plannedClassName(outcome)}>
      <PlannedHead outcome={outcome} title={title} chip="Not run" />
      <div className="tovrel-chat-query-head">
        <span className="tovrel-chat-query-verb" data-tone={info.verbTone}>
          {info.verb}
        </span>
        {info.table && <b>{info.table}</b>}
      </div>
      <pre className="tovrel-chat-query-pre is-full">{statement}</pre>
    </div>
  );
}
