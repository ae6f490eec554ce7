// Stand-in until the connect-account cards land: the link as a plain button that opens it.
import { useContext } from "react";
import { ChatApiContext } from "../conversation/contexts";
import type { ToolCall } from "../conversation/records";
import { openExternal } from "../lib/openExternal";

export type ConnectCardProps = { call?: ToolCall; token?: string; url?: string; linkText?: string };

export function ConnectCard({ call, token, url, linkText }: ConnectCardProps) {
  const api = useContext(ChatApiContext);
  const output = (call?.output ?? {}) as { token?: unknown; url?: unknown };
  const key = token ?? (typeof output.token === "string" ? output.token : "");
  const link = url ?? (typeof output.url === "string" ? output.url : key ? `/connect/${key}` : "");
  const base = api?.baseUrl ?? "";
  const absolute = link.startsWith("/") ? `${base}${link}` : link;
  return (
    <span className="tovrel-chat-connect" data-connect-token={key}>
      <button type="button" className="tovrel-chat-connect-open" onClick={() => void openExternal(absolute)}>
        {linkText ? `Connect ${linkText}` : "Connect"}
      </button>
    </span>
  );
}
