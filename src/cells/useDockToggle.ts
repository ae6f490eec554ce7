import { useCallback, useLayoutEffect, useRef, useState, type RefCallback } from "react";
import { FLIP_OPEN_EASING, FLIP_OPEN_MS, prefersReducedMotion } from "../ui/motion";

/** Zoomed or docked, moving between the two by animating from the old box to the new one. */
export function useDockToggle(open: boolean): { ref: RefCallback<HTMLElement>; alt: boolean; toggle: () => void; toBase: () => void } {
  const element = useRef<HTMLElement | null>(null);
  const ref = useCallback((node: HTMLElement | null) => {
    element.current = node;
  }, []);
  const [alt, setAlt] = useState(false);
  const before = useRef<DOMRect | null>(null);
  if (!open && alt) setAlt(false);

  const record = () => {
    before.current = element.current?.getBoundingClientRect() ?? null;
  };
  const toggle = useCallback(() => {
    record();
    setAlt((was) => !was);
  }, []);
  const toBase = useCallback(() => {
    record();
    setAlt(false);
  }, []);

  useLayoutEffect(() => {
    const from = before.current;
    before.current = null;
    const node = element.current;
    if (!from || !node) return;
    const to = node.getBoundingClientRect();
    if (!from.width || !from.height || !to.width || !to.height) return;
    if (typeof node.getAnimations === "function") for (const running of node.getAnimations()) running.cancel();
    if (prefersReducedMotion() || typeof node.animate !== "function") return;
    const dx = from.left + from.width / 2 - (to.left + to.width / 2);
    const dy = from.top + from.height / 2 - (to.top + to.height / 2);
    node.animate(
      [
        { transform: `translate(${dx}px, ${dy}px) scale(${from.width / to.width}, ${from.height / to.height})`, opacity: 0.35 },
        { transform: "none", opacity: 1 },
      ],
      { duration: FLIP_OPEN_MS, easing: FLIP_OPEN_EASING },
    );
  }, [alt]);

  return { ref, alt, toggle, toBase };
}
