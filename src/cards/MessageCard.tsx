// A message or mail the agent sends (or saves as a draft) for the person: shown as the recipient
// will see it, editable before approval, then followed until it is sent.
import { useState } from "react";
import type { ToolCall } from "../conversationModel/records";
import type { CardActionSet, LiveCardProps, PlannedCardProps } from "../conversationModel/cardKinds";
import { AlsoLines, AttachmentChips, AutoGrowTextarea, DetailsList, OpenButton, RecipientLine, useCardRect } from "./CardParts";
import { cardOf, cardTextKeys, cardValues, formatsOf, keyLabel, toolValueText, valueText, type AlwaysRule, type CardSpec } from "../conversationModel/cardRecord";
import { DraftFoot, DraftLife, EditedNote, HeldLine, PlannedHead, SettledHead, draftClassName, plannedClassName, useSheetDecision } from "./draftLife";
import { HtmlMessageFrame } from "./HtmlMessageFrame";
import { splitAddresses } from "../conversationModel/mail";
import { firstPick, flattenHtml, isLineField, messageDetailEntries, messageOverride, messageWords } from "./messageDraft";
import { cardProseFields, showPlaceholders, type ProseField } from "../conversationModel/prose";

const recipientOf = (call: ToolCall): string => cardOf(call).toText ?? toolValueText(call, cardOf(call).to);

const fieldsOf = (call: ToolCall, values: Record<string, unknown>): ProseField[] =>
  cardProseFields(values, cardTextKeys(cardOf(call)), formatsOf(call));

function AddressList({ text }: { text: string }) {
  return splitAddresses(text).map((entry, index) => {
    const named = /^\s*"?([^"<]*?)"?\s*<([^>]*)>\s*$/.exec(entry);
    return (
      <span key={`${index} ${entry}`}>
        {index > 0 && ", "}
        {named && named[1].trim() ? (
          <>
            <b>{named[1].trim()}</b> {named[2]}
          </>
        ) : (
          <b>{entry.trim()}</b>
        )}
      </span>
    );
  });
}

export function RecipientRows({ call, to }: { call: ToolCall; to: string }) {
  const card = cardOf(call);
  const values = cardValues(call);
  const rows: [string, string][] = [
    ["To", to],
    ["Cc", valueText(values, card.cc)],
    ["Bcc", valueText(values, card.bcc)],
    ["From", valueText(values, card.from)],
  ];
  return rows
    .filter(([, text]) => text)
    .map(([label, text]) => (
      <div key={label} className="tovrel-chat-draft-row">
        <span className="tovrel-chat-draft-row-label">{label}</span> <AddressList text={text} />
      </div>
    ));
}

export function ProseEditor({ field, value, line, onEdit }: { field: ProseField; value: string; line: boolean; onEdit: (text: string | undefined) => void }) {
  if (field.media === "html") return <HtmlMessageFrame html={field.text} onEdit={onEdit} />;
  const area = (
    <AutoGrowTextarea
      className={`tovrel-chat-draft-text${line ? " is-line" : ""}`}
      aria-label={keyLabel(field.key)}
      value={value}
      onChange={(event) => onEdit(event.target.value)}
    />
  );
  return line ? (
    <label className="tovrel-chat-draft-line">
      <span>{keyLabel(field.key)}</span>
      {area}
    </label>
  ) : (
    area
  );
}

export function ProseReadView({ fields, full }: { fields: ProseField[]; full: boolean }) {
  return fields
    .filter((field) => field.text.trim())
    .map((field) => {
      if (isLineField(field, fields))
        return (
          <div key={field.key} className="tovrel-chat-draft-line">
            <span>{keyLabel(field.key)}</span> {field.text}
          </div>
        );
      if (full && field.media === "html") return <HtmlMessageFrame key={field.key} html={field.text} />;
      return (
        <div key={field.key} className={`tovrel-chat-draft-block${full ? " is-full" : ""}`}>
          {field.media === "html" ? flattenHtml(field.text) : field.text}
        </div>
      );
    });
}

export function MessageDetails({ call }: { call: ToolCall }) {
  return <DetailsList entries={messageDetailEntries(cardOf(call), call.input ?? {}, formatsOf(call))} />;
}

function MessageApprovalSheet({ call, actions, onSent }: { call: ToolCall; actions: CardActionSet; onSent: () => void }) {
  const card = cardOf(call);
  const words = messageWords(card);
  const values = cardValues(call);
  const fields = fieldsOf(call, values);
  const input = call.input ?? {};
  const [edits, setEdits] = useState<Record<string, string>>({});
  const [reset, setReset] = useState(0);
  const [pick, setPick] = useState(() => firstPick(card, input));
  const decision = useSheetDecision(call, actions, onSent);
  const ref = useCardRect(call.id);

  function edit(field: ProseField, text: string | undefined) {
    setEdits((now) => {
      const { [field.key]: _dropped, ...rest } = now;
      return text === undefined || text === field.text ? rest : { ...rest, [field.key]: text };
    });
  }

  const approve = (always?: AlwaysRule) => decision.approve(messageOverride(card, input, edits, pick), always);

  return (
    <div ref={ref} className={draftClassName("sheet", "is-message", call)}>
      {card.saves && <div className="tovrel-chat-draft-note">Saves as a draft</div>}
      <RecipientRows call={call} to={recipientOf(call)} />
      {Object.keys(edits).length > 0 && (
        <EditedNote
          onUndo={() => {
            setEdits({});
            setReset(reset + 1);
          }}
        />
      )}
      {fields.map((field) => (
        <ProseEditor
          key={`${reset} ${field.key}`}
          field={field}
          value={edits[field.key] ?? field.text}
          line={isLineField(field, fields)}
          onEdit={(text) => edit(field, text)}
        />
      ))}
      {card.attachments && <AttachmentChips value={values[card.attachments]} />}
      {card.choice && (
        <div className="tovrel-chat-draft-choice" role="radiogroup">
          {[false, true].map((value) => (
            <label key={String(value)} className={pick === value ? "is-picked" : undefined}>
              <input type="radio" name={`choice-${call.id}`} checked={pick === value} onChange={() => setPick(value)} />
              {value ? card.choice!.on : card.choice!.off}
            </label>
          ))}
        </div>
      )}
      <MessageDetails call={call} />
      <DraftFoot
        call={call}
        edited={{ ...input, ...edits }}
        onApprove={approve}
        onDecline={decision.decline}
        approveLabel={words.go}
        declineLabel={words.decline}
        disabled={decision.decided}
      />
    </div>
  );
}

function MessageHeldSheet({ call }: { call: ToolCall }) {
  const card = cardOf(call);
  const values = cardValues(call);
  return (
    <div className={draftClassName("held", "is-message", call)}>
      <RecipientRows call={call} to={recipientOf(call)} />
      <ProseReadView fields={fieldsOf(call, values)} full />
      {card.attachments && <AttachmentChips value={values[card.attachments]} />}
      <MessageDetails call={call} />
      <HeldLine />
    </div>
  );
}

function settledChip(call: ToolCall, card: CardSpec, going: boolean): string {
  const words = messageWords(card);
  if (call.status === "completed") return card.saves ? "Draft saved" : "Sent";
  if (call.status === "rejected" || call.status === "failed") return words.notDone;
  return going ? words.going : words.waiting;
}

function MessageSettledCard({ call, sent }: { call: ToolCall; sent: boolean }) {
  const [open, setOpen] = useState(false);
  const card = cardOf(call);
  const values = cardValues(call);
  const going = sent || Boolean(call.edited) || Boolean(card.saves);
  const url = (call.preview as { assetRef?: { url?: unknown } } | undefined)?.assetRef?.url;
  const ref = useCardRect(call.id);
  return (
    <div ref={ref} className={draftClassName("settled", "is-message", call)}>
      <SettledHead call={call} chip={settledChip(call, card, going)} sent={going} working={messageWords(card).going} />
      <RecipientLine to={recipientOf(call)} edited={call.edited} lead={messageWords(card).lead} />
      <AlsoLines card={card} values={values} />
      <div
        role="button"
        tabIndex={0}
        aria-expanded={open}
        className="tovrel-chat-draft-read"
        onClick={() => setOpen(!open)}
        onKeyDown={(event) => {
          if (event.key === "Enter") setOpen(!open);
        }}
      >
        <ProseReadView fields={fieldsOf(call, values)} full={open} />
      </div>
      {card.attachments && <AttachmentChips value={values[card.attachments]} />}
      {open && <MessageDetails call={call} />}
      {call.status === "completed" && typeof url === "string" && url && <OpenButton url={url} />}
    </div>
  );
}

export function MessageCard({ call, actions }: LiveCardProps) {
  return <DraftLife call={call} actions={actions} sheet={MessageApprovalSheet} held={MessageHeldSheet} settled={MessageSettledCard} />;
}

export function PlannedMessageCard({ card, input, formats, title, outcome }: PlannedCardProps) {
  const params = Object.fromEntries(Object.entries(input).map(([key, value]) => [key, typeof value === "string" ? showPlaceholders(value) : value]));
  const fields = cardProseFields(params, cardTextKeys(card), formats);
  return (
    <div className={plannedClassName(outcome)}>
      <PlannedHead outcome={outcome} title={title} chip={messageWords(card).notDone} />
      <RecipientLine to={card.toText ?? valueText(params, card.to)} lead={messageWords(card).lead} />
      <AlsoLines card={card} values={params} />
      <div className="tovrel-chat-draft-read is-static">
        <ProseReadView fields={fields} full />
      </div>
      {card.attachments && <AttachmentChips value={params[card.attachments]} />}
    </div>
  );
}
