// A one-time connection link in the conversation: which account it connects and where the person
// signs in, the link to open or copy, and the connection's status until it is connected, failed or
// expired. Drawn inline, so it may sit inside a paragraph of the agent's text.
import { useCallback, useContext, useEffect, useRef, useState } from "react";
import { ChatApiContext } from "../conversationModel/contexts";
import type { ToolCall } from "../conversationModel/records";
import { isPlainRecord } from "../lib/records";
import { getServerBase, serviceFetch } from "../lib/server";
import { connectTarget, connectView, readStatus, statusAddress, type ConnectStatus } from "./connect";
import { copyText, launchLink } from "./links";

export type ConnectCardProps = { call?: ToolCall; token?: string; url?: string; linkText?: string };

const POLL_MS = 1_500;
const COPIED_MS = 1_800;
export const CONNECT_COMPLETE = "tovrel:connect-complete";

const originOf = (address: string): string | undefined => {
  try {
    return new URL(address).origin;
  } catch {
    return undefined;
  }
};

export function ConnectCard({ call, token: givenToken, url, linkText }: ConnectCardProps) {
  const api = useContext(ChatApiContext);
  const output = call && isPlainRecord(call.output) ? call.output : {};
  const input = call?.input ?? {};
  const { token, link, statusBase } = connectTarget({ token: givenToken, url, fromCall: Boolean(call) }, output, api?.baseUrl ?? "", getServerBase());
  const onRefresh = api?.onRefresh;

  const [status, setStatus] = useState<ConnectStatus | undefined>(undefined);
  const [waiting, setWaiting] = useState(false);
  const [copied, setCopied] = useState(false);
  const [now, setNow] = useState(() => Date.now());
  const refreshed = useRef(false);
  const mounted = useRef(true);
  const refreshRef = useRef(onRefresh);
  refreshRef.current = onRefresh;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const check = useCallback(async () => {
    if (!token || !statusBase) return;
    try {
      // The token is the credential here; the person's session never goes with it.
      const response = await serviceFetch(statusAddress(statusBase, token));
      if (!response.ok) return;
      const read = readStatus(await response.json());
      if (!read || !mounted.current) return;
      setStatus(read);
      setNow(Date.now());
      if (read.status === "connected") {
        setWaiting(false);
        if (!refreshed.current) {
          refreshed.current = true;
          refreshRef.current?.();
        }
      } else if (read.status === "expired" || read.status === "error") setWaiting(false);
    } catch {
      // A failed check changes nothing; the next trigger asks again.
    }
  }, [token, statusBase]);

  const view = connectView(status, { output, input, linkText }, now);
  const settled = status?.status === "connected" || status?.status === "expired";
  const expired = view.state === "expired";

  useEffect(() => {
    void check();
  }, [check]);

  useEffect(() => {
    if (!token || settled) return;
    const expectedOrigin = originOf(statusBase);
    const onFocus = () => void check();
    const onVisible = () => {
      if (document.visibilityState === "visible") void check();
    };
    const onMessage = (event: MessageEvent) => {
      // Only the service's own page may say that it finished.
      if (event.origin !== expectedOrigin) return;
      if (isPlainRecord(event.data) && event.data.type === CONNECT_COMPLETE) void check();
    };
    window.addEventListener("focus", onFocus);
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener("message", onMessage);
    return () => {
      window.removeEventListener("focus", onFocus);
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener("message", onMessage);
    };
  }, [token, settled, statusBase, check]);

  const polling = waiting && Boolean(token) && !expired;
  useEffect(() => {
    if (!polling) return;
    const timer = setInterval(() => void check(), POLL_MS);
    return () => clearInterval(timer);
  }, [polling, check]);

  // The link runs out while the card waits for nothing: redraw when the shown minute changes.
  const expiresAt = status?.expires_at ?? (typeof output.expires_at === "string" ? output.expires_at : undefined);
  useEffect(() => {
    if (!expiresAt || expired || status?.status === "connected") return;
    const timer = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(timer);
  }, [expiresAt, expired, status?.status]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  if (view.state === "connected") {
    const count = status?.tool_count;
    return (
      <span className="tovrel-chat-cred is-settled tovrel-chat-connect" data-status="connected">
        <span className="tovrel-chat-draft-chip is-done">Connected</span>{" "}
        <span className="tovrel-chat-connect-record">
          {`Connected ${view.title}`}
          {typeof count === "number" && ` · ${count} ${count === 1 ? "tool" : "tools"}`}
          {view.host && ` · ${view.host}`}
        </span>
      </span>
    );
  }

  const failed = view.state === "error";
  const where = view.host ? ` on ${view.host}` : " in your browser";
  let sub: string;
  if (expired) sub = "This one-time connection link has expired. Ask in the chat for a fresh link.";
  else if (waiting) sub = `Complete sign-in${where} — this card updates automatically once connected.`;
  else sub = `Authorize${where} to connect ${view.title} to this workspace.`;

  return (
    <span className="tovrel-chat-cred tovrel-chat-connect" data-status={view.state}>
      <span className="tovrel-chat-connect-top">
        <span className={`tovrel-chat-draft-chip ${expired || failed ? "is-quiet" : "is-amber"}`}>{expired ? "Expired" : failed ? "Connection failed" : "Connect"}</span>
        <span className="tovrel-chat-connect-when">{expired ? "Link expired" : waiting ? "Waiting for sign-in…" : view.expiry.text || "One-time link"}</span>
      </span>
      <span className="tovrel-chat-connect-title">
        <b>{view.title}</b>
        {view.host && <span className="tovrel-chat-connect-host">{view.host}</span>}
      </span>
      <span className="tovrel-chat-connect-sub">{sub}</span>
      {status?.error && <span className="tovrel-chat-draft-error">{status.error}</span>}
      {!expired && (
        <span className="tovrel-chat-cred-actions">
          <button
            type="button"
            className="tovrel-chat-tool-approve"
            onClick={() => {
              if (!link) return;
              setWaiting(true);
              launchLink(link);
            }}
          >
            {waiting ? "Open sign-in again" : `Connect ${view.title}`}
          </button>
          <button
            type="button"
            className="tovrel-chat-connect-copy"
            onClick={() => {
              // A failed copy is ignored.
              copyText(link).catch(() => undefined);
              setCopied(true);
            }}
          >
            {copied ? "Copied link" : "Copy link"}
          </button>
          {waiting && (
            <button type="button" className="tovrel-chat-connect-check" onClick={() => void check()}>
              Check status
            </button>
          )}
        </span>
      )}
    </span>
  );
}
