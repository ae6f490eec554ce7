// Stand-in until the mail reader lands: each message's sender, subject and text, in order.
import { messagesOf } from "../cards/activity";
import { addressNamesText } from "../cards/mail";
import type { ToolCall } from "./records";

export function MailThreadView({ tool }: { tool: ToolCall }) {
  return (
    <div className="tovrel-chat-mail">
      {messagesOf(tool).map((message, index) => (
        <article key={index} className="tovrel-chat-mail-message">
          <div className="tovrel-chat-mail-from">{addressNamesText(message.from) || "Message"}</div>
          {message.subject && <div className="tovrel-chat-mail-subject">{message.subject}</div>}
          {message.body && <div className="tovrel-chat-mail-body">{message.body}</div>}
        </article>
      ))}
    </div>
  );
}
