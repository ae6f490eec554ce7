import { useEffect, useRef } from "react";
import { isOwnFrameWindow } from "./frames";

// Anything that can be closed registers a layer; one press of Escape closes only the top one,
// wherever the focus is, so a menu over a sheet closes before the sheet.

type Layer = { close: () => void };

const stack: Layer[] = [];
let listening = false;

function isBareEscape(event: KeyboardEvent): boolean {
  return event.key === "Escape" && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
}

function listen(): void {
  if (listening) return;
  listening = true;
  window.addEventListener(
    "keydown",
    (event) => {
      if (!isBareEscape(event) || stack.length === 0) return;
      event.preventDefault();
      closeTopLayer();
    },
    true,
  );
  window.addEventListener("message", (event: MessageEvent) => {
    const data: unknown = event.data;
    if (data === null || typeof data !== "object" || (data as { type?: unknown }).type !== "tovrel:escape") return;
    if (!isOwnFrameWindow(event.source)) return;
    closeTopLayer();
  });
}

/** Closes the top layer; false when no layer is open. */
export function closeTopLayer(): boolean {
  const top = stack[stack.length - 1];
  if (!top) return false;
  top.close();
  return true;
}

export function openLayerCount(): number {
  return stack.length;
}

/** While `open`, one layer whose close calls the latest `onClose`. */
export function useEscapeLayer(open: boolean, onClose: () => void): void {
  const latest = useRef(onClose);
  latest.current = onClose;
  useEffect(() => {
    if (!open) return;
    listen();
    const layer: Layer = { close: () => latest.current() };
    stack.push(layer);
    return () => {
      const index = stack.indexOf(layer);
      if (index >= 0) stack.splice(index, 1);
    };
  }, [open]);
}
