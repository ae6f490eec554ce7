import { useEffect, useRef } from "react";
import { listenToFrameMessages } from "./frames";
import { chordMatches } from "./keymap";

// Anything that can be closed registers a layer; one press of Escape closes only the top one,
// wherever the focus is, so a menu over a sheet closes before the sheet.

type Layer = { close: () => void };

const stack: Layer[] = [];
let listening = false;

function listen(): void {
  if (listening) return;
  listening = true;
  window.addEventListener(
    "keydown",
    (event) => {
      if (stack.length === 0 || !chordMatches("escape", event)) return;
      event.preventDefault();
      closeTopLayer();
    },
    true,
  );
  listenToFrameMessages("tovrel:escape", () => closeTopLayer());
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
