import { useEffect, useRef, type RefObject } from "react";
import { withoutHandback } from "../lib/contentAddress";
import { isPlainRecord } from "../lib/records";

// Frames that show cell content run in a sandbox without same-origin: their documents have an
// opaque origin ("null"), so the page posts to them with target origin "*" and takes a message only
// when it comes from that very frame's window.

export const FRAME_SANDBOX = "allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox allow-downloads";

export type FrameRef = RefObject<HTMLIFrameElement | null>;
export type FrameMessage = Record<string, unknown> & { type?: unknown };

export function postToFrame(frame: HTMLIFrameElement | null | undefined, message: FrameMessage): void {
  frame?.contentWindow?.postMessage(message, "*");
}


/** Calls `onMessage` (always the latest one) with each plain-object message from the frame's window. */
export function useFrameMessages(frame: FrameRef, onMessage: (data: FrameMessage) => void, enabled = true): void {
  const handler = useRef(onMessage);
  handler.current = onMessage;
  useEffect(() => {
    if (!enabled) return;
    const listen = (event: MessageEvent) => {
      const source = frame.current?.contentWindow;
      if (!source || event.source !== source || event.origin !== "null") return;
      if (isPlainRecord(event.data)) handler.current(event.data);
    };
    window.addEventListener("message", listen);
    return () => window.removeEventListener("message", listen);
  }, [frame, enabled]);
}

/**
 * Where an address a frame asked for may be opened: web addresses, and this client's own pages
 * (relative addresses resolve to it). Anything else (javascript:, data:, file:) is refused.
 */
export function frameLinkTarget(url: string): string | null {
  try {
    const target = new URL(url, window.location.href);
    if (target.protocol === "http:" || target.protocol === "https:" || target.origin === window.location.origin) return withoutHandback(target.href);
  } catch {
    // not an address
  }
  return null;
}
