// The person's own messages that wait to be read by the agent, in the Coming-up style: when each
// will be read, and the buttons that send it now, move it or take it back.
import { useState } from "react";
import { chordLabel } from "../ui/keymap";
import { ControlGlyph } from "../icons/controlIcons";
import { queueRowText, stepColor } from "../conversationModel/comingUp";
import { TimePicker, useNow } from "./ComingUpPanel";
import type { QueuedMessage } from "../conversationModel/records";
import { LinkifiedText } from "./renderParts";

export type QueuedMessageListProps = {
  queued: QueuedMessage[];
  isStreaming: boolean;
  onSendNow?: (id: string) => void;
  onUnqueue?: (id: string) => void;
  onReschedule?: (id: string, at: string) => void;
};

export function QueuedMessageList({ queued, isStreaming, onSendNow, onUnqueue, onReschedule }: QueuedMessageListProps) {
  const readSoon = isStreaming && queued.some((message) => message.hold !== "later");
  return (
    <div className="tovrel-chat-cu tovrel-chat-queue">
      <div className="tovrel-chat-cu-head">{readSoon ? "Coming up · read at the next step" : "Coming up"}</div>
      {queued.map((message) => (
        <QueuedMessageRow key={message.id} message={message} onSendNow={onSendNow} onUnqueue={onUnqueue} onReschedule={onReschedule} />
      ))}
    </div>
  );
}

type RowProps = Omit<QueuedMessageListProps, "queued" | "isStreaming"> & { message: QueuedMessage };

function QueuedMessageRow({ message, onSendNow, onUnqueue, onReschedule }: RowProps) {
  const now = useNow(30_000);
  const [picking, setPicking] = useState(false);
  const { time, files, status } = queueRowText(message, now);
  const held = message.hold === "stopped" || message.hold === "failed";
  const text = time && message.says ? message.says : message.content;
  return (
    <div className={held ? "tovrel-chat-cu-it tovrel-chat-cu-it-you" : "tovrel-chat-cu-it"} data-hold={message.hold}>
      <span className={`tovrel-chat-cu-av ${held ? "tovrel-chat-cu-av-you" : "tovrel-chat-cu-av-fut"}`} style={{ background: stepColor("you") }} aria-hidden="true">
        You
      </span>
      <div className="tovrel-chat-cu-body">
        <div className="tovrel-chat-cu-title">
          <LinkifiedText text={text} />
        </div>
        {time && onReschedule ? (
          <button type="button" className="tovrel-chat-cu-tm" title="Another time" aria-expanded={picking} onClick={() => setPicking((was) => !was)}>
            {`${time} ▾${files ? ` · ${files}` : ""}`}
          </button>
        ) : (
          status && <div className="tovrel-chat-cu-detail">{status}</div>
        )}
        {picking && onReschedule && (
          <TimePicker
            now={now}
            onPick={(at) => {
              setPicking(false);
              onReschedule(message.id, at);
            }}
          />
        )}
      </div>
      <div className="tovrel-chat-cu-actions">
        {onSendNow && (
          <button
            type="button"
            className="tovrel-chat-cu-now"
            title={time ? `Now instead of ${time}` : `Now, cutting into the turn (${chordLabel("mod+enter")})`}
            onClick={() => onSendNow(message.id)}
          >
            Now
          </button>
        )}
        {onUnqueue && (
          <button type="button" className="tovrel-chat-cu-back" title="Take back" aria-label="Take back" onClick={() => onUnqueue(message.id)}>
            <ControlGlyph name="close" size={12} />
          </button>
        )}
      </div>
    </div>
  );
}
