import { useLayoutEffect, useRef, useState, type CSSProperties, type RefObject } from "react";

const MARGIN = 8;

/** The part of the window's width that an element can be seen in: ancestors that clip cut it down. */
function visibleSpan(element: HTMLElement): { left: number; right: number } {
  let left = 0;
  let right = window.innerWidth;
  for (let at = element.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowX;
    if (overflow === "visible" || overflow === "") continue;
    const box = at.getBoundingClientRect();
    left = Math.max(left, box.left);
    right = Math.min(right, box.right);
  }
  return { left, right };
}

/** Keeps a popover 8 px inside what can be seen of it each time it opens, by shifting its `right`. */
export function usePopoverEdge<T extends HTMLElement = HTMLDivElement>(open: boolean): { ref: RefObject<T | null>; style: CSSProperties } {
  const ref = useRef<T>(null);
  const [shift, setShift] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!open || !element) {
      setShift(0);
      return;
    }
    const span = visibleSpan(element);
    const box = element.getBoundingClientRect();
    let next = 0;
    if (box.right > span.right - MARGIN) next = span.right - MARGIN - box.right;
    if (box.left + next < span.left + MARGIN) next = span.left + MARGIN - box.left;
    setShift(Math.round(next));
  }, [open]);
  return { ref, style: shift === 0 ? {} : { right: -shift } };
}
