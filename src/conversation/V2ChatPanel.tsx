// Interim standalone conversation page of one scene: the engine with the stored service address,
// session token and this computer's host harness, drawn plainly until the conversation view lands.
import { useState, type SyntheticEvent } from "react";
import { useHostHarness } from "../lib/hostHarness";
import { getServerBase, getSessionToken } from "../lib/server";
import type { ChatMessage, ToolCall } from "./records";
import { useTovrelChat, type ProgramMode } from "./useTovrelChat";

type Props = { scene: string; initialMessage?: string; programMode?: ProgramMode };

export function V2ChatPanel({ scene, programMode }: Props) {
  const harness = useHostHarness();
  const [baseUrl] = useState(getServerBase);
  const [authToken] = useState(() => getSessionToken() ?? "");
  const chat = useTovrelChat({
    scene,
    baseUrl,
    authToken,
    programMode,
    localHarness: harness.localHarness,
    clientToolTargetId: harness.clientToolTargetId,
    clientToolNames: harness.clientToolNames,
    onClientTool: harness.onClientTool,
  });
  const [draft, setDraft] = useState("");

  const submit = async (event: SyntheticEvent) => {
    event.preventDefault();
    const text = draft.trim();
    if (!text) return;
    setDraft("");
    // A refused message goes back into the box so nothing typed is lost.
    if (!(await chat.send(text))) setDraft((current) => current || text);
  };

  return (
    <section className="tovrel-chat" aria-label="Conversation">
      <ol className="tovrel-chat-messages">
        {chat.messages.map((message) => (
          <MessageRow key={message.id} message={message} onApprove={(id) => void chat.approve(id)} onReject={(id) => void chat.reject(id)} />
        ))}
      </ol>
      {chat.reconnecting && (
        <p role="status" className="tovrel-chat-reconnecting muted">
          Catching up…
        </p>
      )}
      {chat.error && (
        <div className="tovrel-chat-error" role="alert" data-error-type={chat.errorType ?? undefined}>
          <span>{chat.error}</span>
          {chat.errorType && <span className="tovrel-chat-error-type"> ({chat.errorType})</span>}
        </div>
      )}
      <form className="tovrel-chat-composer" onSubmit={(event) => void submit(event)}>
        <textarea
          className="tovrel-chat-input"
          aria-label="Message"
          placeholder="Ask Tovrel…"
          value={draft}
          rows={1}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.shiftKey) {
              event.preventDefault();
              if (!chat.isStreaming) void submit(event);
            }
          }}
        />
        <button type="submit" className="tovrel-chat-send" aria-label="Send" disabled={chat.isStreaming || !draft.trim()}>
          {chat.isStreaming ? "…" : "Send"}
        </button>
      </form>
    </section>
  );
}

function MessageRow({ message, onApprove, onReject }: { message: ChatMessage; onApprove: (id: string) => void; onReject: (id: string) => void }) {
  if (message.role === "assistant" && message.parts.length === 0) return null;
  return (
    <li className={`tovrel-chat-message tovrel-chat-message-${message.role}`} data-message-id={message.id}>
      {message.parts.map((part, i) => {
        if (part.type === "text") return <p key={i} className="tovrel-chat-text">{part.text}</p>;
        if (part.type === "reasoning") return <p key={i} className="tovrel-chat-reasoning muted">{part.text}</p>;
        if (part.type === "file") return <p key={i} className="tovrel-chat-file">{part.name ?? part.url}</p>;
        if (part.type === "tool") return <ToolRow key={part.tool.id} call={part.tool} onApprove={onApprove} onReject={onReject} />;
        return null;
      })}
    </li>
  );
}

function ToolRow({ call, onApprove, onReject }: { call: ToolCall; onApprove: (id: string) => void; onReject: (id: string) => void }) {
  const waitsForYou = call.status === "suspended" && call.target !== "client";
  return (
    <div className="tovrel-chat-tool" data-tool-id={call.id} data-status={call.status}>
      <span className="tovrel-chat-tool-name">{call.name}</span> <span className="tovrel-chat-tool-status muted">{call.status}</span>
      {waitsForYou && (
        <span className="tovrel-chat-tool-actions">
          <button type="button" className="tovrel-chat-tool-approve" onClick={() => onApprove(call.id)}>
            Approve
          </button>
          <button type="button" className="tovrel-chat-tool-reject" onClick={() => onReject(call.id)}>
            Reject
          </button>
        </span>
      )}
    </div>
  );
}
