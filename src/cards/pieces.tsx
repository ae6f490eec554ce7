// Small pieces the message list, the part renderer and the rows share.
import { useContext, useEffect, useRef, useState } from "react";
import { copyText } from "./links";
import { Icon } from "../icons/Icon";
import { ChatApiContext } from "../conversationModel/contexts";
import { dayLabel, fileKind, fileName, formats, jsonText, parseTime, webUrl } from "../conversationModel/listHelpers";
import { renderMarkdown } from "./ChatMarkdown";
import type { ToolCall } from "../conversationModel/records";
import { isPlainRecord } from "../lib/records";
import { OutsideLink } from "../ui/OutsideLink";

export function Chevron({ open }: { open: boolean }) {
  return <span className={open ? "tovrel-chev is-open" : "tovrel-chev"} aria-hidden="true" />;
}

export function JsonText({ value }: { value: unknown }) {
  return <pre className="tovrel-chat-json">{jsonText(value)}</pre>;
}

export function CopyButton({ text }: { text: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return (
    <button
      type="button"
      className="tovrel-chat-copy"
      aria-label={copied ? "Copied" : "Copy message"}
      title="Copy"
      onClick={() => {
        // Nothing to tell on failure: the tick only says the press was taken.
        copyText(text).catch(() => undefined);
        setCopied(true);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), 1_500);
      }}
    >
      <Icon name={copied ? "checkmark.circle" : "doc.text"} size={13} />
    </button>
  );
}

export function MessageTime({ time }: { time?: string | null }) {
  const date = parseTime(time);
  if (!date) return null;
  const day = dayLabel(time);
  const clock = formats().clock.format(date);
  return (
    <time className="tovrel-chat-time" dateTime={date.toISOString()} title={formats().full.format(date)}>
      {day === "Today" ? clock : `${day}, ${clock}`}
    </time>
  );
}

export function FileAttachment({ url }: { url: string }) {
  const api = useContext(ChatApiContext);
  const name = fileName(url);
  const safe = webUrl(url);
  // Only web addresses load or open; anything else is shown as its name.
  if (!safe) return <span className="tovrel-chat-file tovrel-chat-file-plain">{name}</span>;
  switch (fileKind(url)) {
    case "image":
      return (
        <OutsideLink href={safe} className="tovrel-chat-file tovrel-chat-file-image">
          <img src={safe} alt={name} loading="lazy" referrerPolicy="no-referrer" />
        </OutsideLink>
      );
    case "video": {
      // The poster is the service's, which in the host is not the page's own origin.
      const base = webUrl(api?.baseUrl ?? window.location.origin);
      const poster = base ? `${base.replace(/\/$/, "")}/v/frame?url=${encodeURIComponent(safe)}&t=0.5` : undefined;
      return <video className="tovrel-chat-file tovrel-chat-file-video" src={`${safe}#t=0.5`} controls muted playsInline preload="metadata" poster={poster} />;
    }
    case "audio":
      return (
        <span className="tovrel-chat-file tovrel-chat-file-audio">
          <Icon name="waveform" size={16} />
          <span className="tovrel-chat-file-name">{name}</span>
        </span>
      );
    default:
      return (
        <OutsideLink href={safe} className="tovrel-chat-file tovrel-chat-file-doc">
          <Icon name="doc" size={16} />
          <span className="tovrel-chat-file-name">{name}</span>
        </OutsideLink>
      );
  }
}

export function isShownOutput(call: ToolCall): boolean {
  return (call.name === "show" || call.name === "show_asset") && isPlainRecord(call.output) && call.output.inlineRender === true;
}

export function ShownOutput({ tool }: { tool: ToolCall }) {
  const output = isPlainRecord(tool.output) ? tool.output : {};
  const title = typeof output.title === "string" && output.title ? output.title : null;
  const kind = output.kind === "text" || output.kind === "data" || output.kind === "widget" ? output.kind : "markdown";
  const content = output.content;
  let body;
  if (kind === "markdown" && typeof content === "string") body = renderMarkdown(content);
  else if (kind === "text" && typeof content === "string") body = <pre className="tovrel-chat-shown-text">{content}</pre>;
  else if (kind === "widget") {
    const widget = isPlainRecord(output.widget) ? output.widget : {};
    const type = typeof widget.type === "string" ? widget.type : "";
    const size = typeof widget.size === "string" && widget.size ? widget.size : "medium";
    body = (
      <div className="tovrel-chat-shown-widget" data-widget-type={type} data-widget-size={size}>
        <div className="tovrel-chat-shown-widget-label">{`${type} · ${size}`}</div>
        <JsonText value={content} />
      </div>
    );
  } else body = <JsonText value={content} />;
  return (
    <div className="tovrel-chat-shown" data-tool-id={tool.id}>
      {title && <div className="tovrel-chat-shown-title">{title}</div>}
      {body}
    </div>
  );
}
