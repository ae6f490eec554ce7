// An HTML message shown, and optionally edited, in a frame of its own. The markup comes from
// agents and mail, so it runs nothing: no scripts (sandbox and policy), no refresh, and a link
// opens only outside the app, as an outside address.
import { useRef } from "react";
import { withoutHandback } from "../lib/contentAddress";
import { openExternal } from "../lib/openExternal";

const MARK = "data-tovrel";
const POLICY = "script-src 'none'; object-src 'none'; frame-src 'none'; child-src 'none'; form-action 'none'";

/**
 * The window name a read-only message aims its links at. No frame carries it, so a click asks for a
 * new window of that name; the desktop window refuses every such window and hands the link to the
 * system's opener. Its engine runs no listener the page adds to a frame without scripts, so this is
 * how a link leaves the frame there; in a browser the page's own click listener gets there first.
 */
export const OUTSIDE_LINK_TARGET = "tovrel-outside-link";

/**
 * The frame's document: refreshes removed, the content policy ahead of the message's own markup,
 * and where links go. Read-only, every link aims at the outside target (a message's `_self` would
 * otherwise replace it in its frame); while editing, links aim at a new window the sandbox refuses.
 */
export function frameDocument(html: string, { editable = false }: { editable?: boolean } = {}): string {
  const document = new DOMParser().parseFromString(html, "text/html");
  for (const meta of document.querySelectorAll("meta[http-equiv]"))
    if (meta.getAttribute("http-equiv")?.trim().toLowerCase() === "refresh") meta.remove();
  if (!editable) for (const link of document.querySelectorAll("a, area")) link.setAttribute("target", OUTSIDE_LINK_TARGET);
  const policy = document.createElement("meta");
  policy.setAttribute("http-equiv", "Content-Security-Policy");
  policy.setAttribute("content", POLICY);
  const base = document.createElement("base");
  base.target = editable ? "_blank" : OUTSIDE_LINK_TARGET;
  for (const ours of [policy, base]) ours.setAttribute(MARK, "");
  document.head.prepend(policy, base);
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
    document.head.prepend(style);
    const fit = () => {
      frame.style.height = `${document.documentElement.scrollHeight + frame.offsetHeight - frame.clientHeight}px`;
    };
    fit();
    // Where listeners in the frame run, the page opens links itself, and never while editing.
    document.addEventListener("click", (click) => {
      const link = (click.target as Element | null)?.closest?.("a[href], area[href]");
      if (!link) return;
      click.preventDefault();
      if (!editable) void openExternal(withoutHandback(link.getAttribute("href") ?? ""));
    });
    if (!editable) return;
    document.designMode = "on";
    const loaded = serializeFrame(document, html);
    // An observer belongs to the page, so it sees edits also where the frame's own events reach no
    // listener of the page.
    new MutationObserver(() => {
      fit();
      const now = serializeFrame(document, html);
      onEditRef.current?.(now === loaded ? undefined : now);
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  }

  return (
    <iframe
      key={editable ? "editing" : "reading"}
      className="tovrel-chat-op-prose tovrel-chat-op-html"
      title="Message"
      // Popups only so that a link can ask for the outside target; nothing in the frame can run to open one.
      sandbox={editable ? "allow-same-origin" : "allow-same-origin allow-popups"}
      srcDoc={frameDocument(html, { editable })}
      onLoad={onLoad}
    />
  );
}
