// The mail a tool read, as a small reader: one thread under its subject with the latest open, or
// separate messages newest first, each folding open to its own words with the quoted reply tucked away.
import { useLayoutEffect, useRef, useState } from "react";
import { messagesOf } from "../conversationModel/activity";
import { AttachmentChips, OpenButton } from "../cards/CardParts";
import { addressNamesText, initialOf, sameThread, shortMailDate, splitQuoted, type ToolMessage } from "../conversationModel/mail";
import type { ToolCall } from "../conversationModel/records";

export type MailMessage = ToolMessage & { cc?: string; bcc?: string; attachments?: unknown; url?: string };

const LIST_SHOWN = 3;

/**
 * Newest first when every date parses; a text sort would order "Tue, 3 Mar …" before "Wed, 1 Mar …"
 * by weekday name, so mail whose dates cannot all be read keeps the order it came in.
 */
export function newestFirst(messages: readonly MailMessage[]): MailMessage[] {
  const times = messages.map((message) => (message.date ? Date.parse(message.date) : Number.NaN));
  if (times.some(Number.isNaN)) return [...messages];
  return messages
    .map((message, index) => ({ message, time: times[index] }))
    .sort((a, b) => b.time - a.time)
    .map(({ message }) => message);
}

function openAddress(tool: ToolCall, messages: readonly MailMessage[]): string | undefined {
  const preview = tool.preview as { assetRef?: { url?: unknown } } | undefined;
  const url = preview?.assetRef?.url;
  if (typeof url === "string" && url) return url;
  const last = messages.at(-1)?.url;
  return typeof last === "string" && last ? last : undefined;
}

export function MailThreadView({ tool }: { tool: ToolCall }) {
  const messages = messagesOf(tool) as MailMessage[];
  const url = openAddress(tool, messages);
  return (
    <div className="tovrel-chat-mail">
      {sameThread(messages) ? <ThreadLayout messages={messages} /> : <ListLayout messages={messages} />}
      {url && <OpenButton url={url} />}
    </div>
  );
}

function ThreadLayout({ messages }: { messages: readonly MailMessage[] }) {
  const [showEarlier, setShowEarlier] = useState(false);
  const subject = messages.find((message) => message.subject)?.subject;
  const openCount = subject ? 1 : 3;
  const earlier = messages.slice(0, Math.max(0, messages.length - openCount));
  const last = messages.slice(earlier.length);
  return (
    <>
      {subject && <div className="tovrel-chat-mail-subject">{subject}</div>}
      {earlier.length > 0 && !showEarlier && (
        <button type="button" className="tovrel-chat-mail-earlier" onClick={() => setShowEarlier(true)}>
          {`${earlier.length} earlier`}
        </button>
      )}
      {showEarlier && earlier.map((message, index) => <MailMessageView key={`e${index}`} message={message} startOpen={false} />)}
      {last.map((message, index) => (
        <MailMessageView key={`l${index}`} message={message} startOpen />
      ))}
    </>
  );
}

function ListLayout({ messages }: { messages: readonly MailMessage[] }) {
  const [all, setAll] = useState(false);
  const sorted = newestFirst(messages);
  const shown = all ? sorted : sorted.slice(0, LIST_SHOWN);
  const hidden = sorted.length - shown.length;
  return (
    <>
      {shown.map((message, index) => (
        <MailMessageView key={index} message={message} startOpen={false} withSubject />
      ))}
      {hidden > 0 && (
        <button type="button" className="tovrel-chat-mail-more" onClick={() => setAll(true)}>
          {`${hidden} more`}
        </button>
      )}
    </>
  );
}

function senderLine(message: MailMessage): string {
  const from = addressNamesText(message.from);
  if (from) return from;
  const to = addressNamesText(message.to);
  return to ? `To ${to}` : "Message";
}

function recipientsLine(message: MailMessage): string {
  const pieces: string[] = [];
  const to = addressNamesText(message.to);
  if (to && message.from) pieces.push(`to ${to}`);
  const cc = addressNamesText(message.cc);
  if (cc) pieces.push(`cc ${cc}`);
  const bcc = addressNamesText(message.bcc);
  if (bcc) pieces.push(`bcc ${bcc}`);
  return pieces.join(" · ");
}

export function MailMessageView({ message, startOpen, withSubject = false }: { message: MailMessage; startOpen: boolean; withSubject?: boolean }) {
  const [open, setOpen] = useState(startOpen);
  const sender = senderLine(message);
  const { own, quoted } = splitQuoted(message.body ?? "");
  const recipients = recipientsLine(message);
  return (
    <article className={open ? "tovrel-chat-mail-message is-open" : "tovrel-chat-mail-message"}>
      <button type="button" className="tovrel-chat-mail-head" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
        <span className="tovrel-chat-mail-avatar" aria-hidden="true">
          {initialOf(sender)}
        </span>
        <span className="tovrel-chat-mail-from">{sender}</span>
        <span className="tovrel-chat-mail-date">{shortMailDate(message.date)}</span>
        {withSubject && message.subject && <span className="tovrel-chat-mail-line-subject">{message.subject}</span>}
        {open ? recipients && <span className="tovrel-chat-mail-to">{recipients}</span> : <span className="tovrel-chat-mail-preview">{own}</span>}
      </button>
      {open && (
        <>
          {own && <MailBody own={own} quoted={quoted} />}
          <AttachmentChips value={message.attachments} />
        </>
      )}
    </article>
  );
}

function MailBody({ own, quoted }: { own: string; quoted: string }) {
  const text = useRef<HTMLDivElement>(null);
  const [expanded, setExpanded] = useState(false);
  const [overflows, setOverflows] = useState(false);
  const [quoteShown, setQuoteShown] = useState(false);
  useLayoutEffect(() => {
    const block = text.current;
    if (!block || expanded) return;
    setOverflows(block.scrollHeight > block.clientHeight + 1);
  }, [expanded, own]);
  return (
    <div className="tovrel-chat-mail-body">
      <div ref={text} className={expanded ? "tovrel-chat-mail-text" : "tovrel-chat-mail-text is-clamped"}>
        {own}
      </div>
      {overflows && !expanded && (
        <button type="button" className="tovrel-chat-mail-all" onClick={() => setExpanded(true)}>
          Show all
        </button>
      )}
      {quoted && (expanded || !overflows) && (
        <button type="button" className="tovrel-chat-mail-quote-toggle" aria-label="Show the quoted mail" aria-expanded={quoteShown} onClick={() => setQuoteShown((was) => !was)}>
          •••
        </button>
      )}
      {quoted && quoteShown && (expanded || !overflows) && <div className="tovrel-chat-mail-quote">{quoted}</div>}
    </div>
  );
}
