import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefCallback } from "react";
import { FLIP_OPEN_EASING, FLIP_OPEN_MS, prefersReducedMotion } from "./motion";
import { sourceTransform, type Box } from "./useFlipOpen";

export type PopOut = { ref: RefCallback<HTMLElement>; alt: boolean; toggle: () => void; toBase: () => void };

/**
 * A panel that is either in its base place or popped out over the page. It returns to its base
 * while inactive, and each change moves it from the box it had to the one it gets.
 */
export function usePopOut(active: boolean): PopOut {
  const [alt, setAlt] = useState(false);
  const element = useRef<HTMLElement | null>(null);
  const before = useRef<Box | null>(null);

  const ref = useCallback<RefCallback<HTMLElement>>((node) => {
    element.current = node;
  }, []);

  const change = useCallback((next: (value: boolean) => boolean) => {
    before.current = element.current?.getBoundingClientRect() ?? null;
    setAlt(next);
  }, []);
  const toggle = useCallback(() => change((value) => !value), [change]);
  const toBase = useCallback(() => change(() => false), [change]);

  useEffect(() => {
    if (!active) setAlt(false);
  }, [active]);

  useLayoutEffect(() => {
    const old = before.current;
    before.current = null;
    const node = element.current;
    if (!old || !node || typeof node.animate !== "function" || prefersReducedMotion()) return;
    const transform = sourceTransform(old, node.getBoundingClientRect());
    node.animate([{ transform, transformOrigin: "center" }, { transform: "none", transformOrigin: "center" }], {
      duration: FLIP_OPEN_MS,
      easing: FLIP_OPEN_EASING,
    });
  }, [alt]);

  return { ref, alt, toggle, toBase };
}
