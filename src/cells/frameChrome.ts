import { useCallback, useEffect, useRef, useState } from "react";
import { readToolbarItems, type ToolbarItem } from "./cellFrame";
import { frameLinkTarget, postToFrame, useFrameMessages, type FrameRef } from "./frameMessages";

export type FrameInsets = { top: number; right: number };
export type FrameChrome = { items: ToolbarItem[]; invoke: (id: string) => void; announce: () => void };

async function clipboardText(): Promise<string | null> {
  try {
    const text = await navigator.clipboard?.readText?.();
    return typeof text === "string" ? text : null;
  } catch {
    return null;
  }
}

/** The toolbar a framed page announces, and the room the client's floating buttons take over it. */
export function useFrameChrome(
  frame: FrameRef,
  { src, insets, enabled = true }: { src: string; insets: FrameInsets; enabled?: boolean },
): FrameChrome {
  const [items, setItems] = useState<ToolbarItem[]>([]);
  const [itemsSrc, setItemsSrc] = useState(src);
  if (itemsSrc !== src) {
    setItemsSrc(src);
    setItems([]);
  }

  useFrameMessages(
    frame,
    (data) => {
      if (data.type === "tovrel:toolbar") setItems(readToolbarItems(data.items));
    },
    enabled,
  );

  const insetsNow = useRef(insets);
  insetsNow.current = insets;
  const announce = useCallback(() => {
    if (enabled) postToFrame(frame.current, { type: "tovrel:chrome", insets: { top: insetsNow.current.top, right: insetsNow.current.right } });
  }, [frame, enabled]);
  useEffect(announce, [announce, insets.top, insets.right]);

  const invoke = useCallback(
    (id: string) => {
      const item = items.find((candidate) => candidate.id === id);
      if (!item || item.disabled) return;
      if (item.wants !== "clipboardText") {
        postToFrame(frame.current, { type: "tovrel:toolbarAction", id });
        return;
      }
      void clipboardText().then((text) =>
        postToFrame(frame.current, text === null ? { type: "tovrel:toolbarAction", id } : { type: "tovrel:toolbarAction", id, text }),
      );
    },
    [frame, items],
  );

  return { items, invoke, announce };
}

/** With a handler, the page leaves navigation to the client: its links arrive as "tovrel:navigate". */
export function useFrameLinks(frame: FrameRef, navigate: ((url: string) => void) | null | undefined): { announce: () => void } {
  useFrameMessages(
    frame,
    (data) => {
      if (data.type !== "tovrel:navigate" || typeof data.url !== "string") return;
      const target = frameLinkTarget(data.url);
      if (target) navigate?.(target);
      else console.warn("[frame] refused to open an address that is not a web address");
    },
    Boolean(navigate),
  );
  const hasHandler = Boolean(navigate);
  const announce = useCallback(() => {
    if (hasHandler) postToFrame(frame.current, { type: "tovrel:links", navigate: true });
  }, [frame, hasHandler]);
  return { announce };
}
