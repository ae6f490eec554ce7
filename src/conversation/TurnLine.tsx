// One line of a turn's caption that opens what is behind it: a receipt, a change, a sentence.
import type { ReactNode } from "react";
import type { SentencePiece } from "../conversationModel/activity";
import type { ChangeRow, Receipt } from "../conversationModel/turnLedger";

export type TurnLineProps = { open: boolean; onToggle: () => void; dim?: boolean; failed?: boolean; children: ReactNode };

export function TurnLine({ open, onToggle, dim, failed, children }: TurnLineProps) {
  const classes = ["tovrel-chat-turn-line", dim && "is-dim", failed && "tovrel-chat-turn-failed"].filter(Boolean).join(" ");
  return (
    <button type="button" className={classes} aria-expanded={open} onClick={onToggle}>
      <span className="tovrel-chat-turn-line-text">{children}</span>
      <span className={`tovrel-chat-chevron${open ? " is-open" : ""}`} aria-hidden="true">
        ›
      </span>
    </button>
  );
}

export function ReceiptText({ receipt }: { receipt: Receipt }) {
  return (
    <>
      {receipt.lead} <b>{receipt.to}</b>
      {receipt.cc && (
        <>
          , cc <b>{receipt.cc}</b>
        </>
      )}
      {receipt.bcc && (
        <>
          , bcc <b>{receipt.bcc}</b>
        </>
      )}
      {receipt.at && ` · ${receipt.at}`}
    </>
  );
}

export function ChangeText({ change }: { change: ChangeRow }) {
  if (change.declined) {
    return (
      <>
        <b>{change.label}</b>
        {change.detail && ` · ${change.detail}`} · you declined
      </>
    );
  }
  return (
    <>
      {change.did}
      {change.thing && (
        <>
          {" "}
          <b>{change.thing}</b>
        </>
      )}
      {change.count > 1 && ` · ${change.count} times`}
    </>
  );
}

export function SentenceText({ pieces }: { pieces: readonly SentencePiece[] }) {
  return (
    <>
      {pieces.map((piece, at) =>
        typeof piece === "string" ? (
          piece
        ) : piece.out ? (
          <span key={at} className="tovrel-chat-turn-out">
            {piece.text}
          </span>
        ) : piece.named ? (
          <b key={at}>{piece.text}</b>
        ) : (
          <span key={at}>{piece.text}</span>
        ),
      )}
    </>
  );
}
