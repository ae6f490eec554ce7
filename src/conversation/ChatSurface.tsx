// The conversation view: one engine, its transcript, a notice while it catches up, its error, and
// the composer.
import { useEffect, useMemo, useRef, type ReactNode } from "react";
import { ChatComposer } from "./ChatComposer";
import { ChatApiContext, type CellReference, type RenderAssetPreview, type RenderCellFace } from "../conversationModel/contexts";
import { CreditsCard, ErrorCard } from "./ErrorCards";
import { MessageList } from "./MessageList";
import { billingPageUrl } from "../lib/peerPages";
import { getServerBase, getSessionToken } from "../lib/server";
import { useTovrelChat, type ChatOptions } from "./useTovrelChat";

export type ChatSurfaceProps = ChatOptions & {
  initialMessage?: string;
  placeholder?: string;
  emptyHint?: ReactNode;
  readOnly?: boolean;
  draftKey?: string | null;
  renderAssetPreview?: RenderAssetPreview;
  renderCellFace?: RenderCellFace;
  onOpenCell?: (cell: CellReference) => void;
};

export function ChatSurface({ initialMessage, placeholder, emptyHint, readOnly, draftKey, renderAssetPreview, renderCellFace, onOpenCell, ...options }: ChatSurfaceProps) {
  const chat = useTovrelChat(options);
  const { send, refresh, answer } = chat;
  const api = useMemo(() => ({ baseUrl: getServerBase(), authToken: getSessionToken() ?? "", onRefresh: refresh }), [refresh]);
  const cards = useMemo(() => ({ answer }), [answer]);

  // Sent once per mounted view, StrictMode's second effect run included, and never into a job
  // that already exists.
  const initialHandled = useRef(false);
  const hasJob = Boolean(options.jobId);
  useEffect(() => {
    if (initialHandled.current) return;
    initialHandled.current = true;
    if (initialMessage && !hasJob) void send(initialMessage);
  }, [initialMessage, hasJob, send]);

  return (
    <ChatApiContext.Provider value={api}>
      <div className="tovrel-chat">
        <MessageList
          messages={chat.messages}
          rowKeys={chat.rowKeys}
          isStreaming={chat.isStreaming}
          isLoading={chat.isLoading}
          emptyHint={emptyHint}
          onApprove={chat.approve}
          onReject={chat.reject}
          renderAssetPreview={renderAssetPreview}
          renderCellFace={renderCellFace}
          onOpenCell={onOpenCell}
          clientToolsRunHere={Boolean(options.onClientTool)}
          cards={cards}
        />
        {chat.reconnecting && (
          <div role="status" className="tovrel-chat-reconnecting">
            Catching up…
          </div>
        )}
        {chat.error && (
          <div className="tovrel-chat-error">
            {chat.errorType === "billing" ? (
              <CreditsCard url={billingPageUrl(options.scene)} />
            ) : (
              <ErrorCard raw={chat.error} />
            )}
          </div>
        )}
        {!readOnly && <ChatComposer isStreaming={chat.isStreaming} onSend={send} placeholder={placeholder} draftKey={draftKey} />}
      </div>
    </ChatApiContext.Provider>
  );
}
