// An HTML message shown, and optionally edited, in a frame of its own. The markup comes from
// agents and mail, so it runs nothing: no scripts (sandbox and policy), no refresh, no popups,
// and a link opens only through the page, as an outside address.
import { useRef } from "react";
import { openExternal } from "../lib/openExternal";

const MARK = "data-tovrel";
const POLICY = "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; form-action 'none'";

/** The frame's document: refreshes removed, the content policy ahead of the message's own markup. */
export function frameDocument(html: string): string {
  const document = new DOMParser().parseFromString(html, "text/html");
  for (const meta of document.querySelectorAll("meta[http-equiv]"))
    if (meta.getAttribute("http-equiv")?.trim().toLowerCase() === "refresh") meta.remove();
  const policy = document.createElement("meta");
  policy.setAttribute("http-equiv", "Content-Security-Policy");
  policy.setAttribute("content", POLICY);
  policy.setAttribute(MARK, "");
  document.head.prepend(policy);
  return `<!doctype html>\n${document.documentElement.outerHTML}`;
}

/** The edited message as it would be saved: a whole document when it was one, else the body's markup. */
export function serializeFrame(document: Document, html: string): string {
  if (!/<(html|head)[\s>]/i.test(html)) return document.body.innerHTML;
  const copy = document.documentElement.cloneNode(true) as HTMLElement;
  for (const marked of copy.querySelectorAll(`[${MARK}]`)) marked.remove();
  return `<!doctype html>\n${copy.outerHTML}`;
}

function frameStyle(frame: HTMLIFrameElement): string {
  const outer = getComputedStyle(frame);
  return `:root{color-scheme:${outer.colorScheme || "normal"}}body{margin:6px 8px;font:13px/1.45 ${outer.fontFamily};color:${outer.color};overflow-wrap:anywhere}p{margin:0 0 .75em}body>:last-child{margin-bottom:0}`;
}

export function HtmlMessageFrame({ html, onEdit }: { html: string; onEdit?: (html: string | undefined) => void }) {
  const onEditRef = useRef(onEdit);
  onEditRef.current = onEdit;
  const editable = Boolean(onEdit);

  function onLoad(event: React.SyntheticEvent<HTMLIFrameElement>) {
    const frame = event.currentTarget;
    const document = frame.contentDocument;
    if (!document) return;
    const style = document.createElement("style");
    style.setAttribute(MARK, "");
    style.textContent = frameStyle(frame);
    const base = document.createElement("base");
    base.setAttribute(MARK, "");
    base.target = "_blank";
    document.head.prepend(style, base);
    const fit = () => {
      frame.style.height = `${document.documentElement.scrollHeight + frame.offsetHeight - frame.clientHeight}px`;
    };
    fit();
    // The sandbox stops links from leaving the frame; the page opens them itself, and never while editing.
    document.addEventListener("click", (click) => {
      const link = (click.target as Element | null)?.closest?.("a[href]");
      if (!link) return;
      click.preventDefault();
      if (!editable) void openExternal(link.getAttribute("href") ?? "");
    });
    if (!editable) return;
    document.designMode = "on";
    const loaded = serializeFrame(document, html);
    document.addEventListener("input", () => {
      fit();
      const now = serializeFrame(document, html);
      onEditRef.current?.(now === loaded ? undefined : now);
    });
  }

  return (
    <iframe
      className="tovrel-chat-op-prose tovrel-chat-op-html"
      title="Message"
      sandbox="allow-same-origin"
      srcDoc={frameDocument(html)}
      onLoad={onLoad}
    />
  );
}
