import { useCallback, useLayoutEffect, useRef, useState, type RefCallback } from "react";
import { FLIP_CLOSE_EASING, FLIP_CLOSE_MS, FLIP_OPEN_EASING, FLIP_OPEN_MS, prefersReducedMotion } from "./motion";

// A sheet grows out of the element that opened it and shrinks back into it when it closes. The
// closed card stays mounted; only the item it shows comes and goes.

export type SheetItem = { id: string };
export type Box = { left: number; top: number; width: number; height: number };
export type SourceBox = (item: SheetItem) => Box | null | undefined;

/** Where the card starts from (or ends at): its source's box expressed as a transform of the card. */
export function sourceTransform(source: Box | null | undefined, card: Box): string {
  if (!source || source.width === 0 || card.width === 0) return "scale(0.97)";
  const scale = Math.max(0.05, source.width / card.width);
  const dx = source.left + source.width / 2 - (card.left + card.width / 2);
  const dy = source.top + source.height / 2 - (card.top + card.height / 2);
  return `translate(${dx}px, ${dy}px) scale(${scale})`;
}

function escapeSelectorValue(value: string): string {
  if (typeof CSS !== "undefined" && typeof CSS.escape === "function") return CSS.escape(value);
  return value.replace(/["\\]/g, "\\$&");
}

function defaultSourceBox(item: SheetItem): Box | null {
  const id = escapeSelectorValue(item.id);
  const element =
    document.querySelector(`[data-zoom-source="${id}"]`) ?? document.querySelector(`[data-asset-id="${id}"]`);
  return element ? element.getBoundingClientRect() : null;
}

function cancelAll(card: HTMLElement): void {
  if (typeof card.getAnimations !== "function") return;
  for (const animation of card.getAnimations()) {
    try {
      animation.cancel();
    } catch {
      // A cancelled animation counts as finished.
    }
  }
}

export function useFlipOpen<T extends SheetItem>(
  item: T | null,
  sourceBox?: (item: T) => Box | null | undefined,
): { cardRef: RefCallback<HTMLElement>; rendered: T | null } {
  const [remembered, setRemembered] = useState<T | null>(item);
  if (item !== null && item.id !== remembered?.id) setRemembered(item);
  const rendered = item ?? remembered;

  const card = useRef<HTMLElement | null>(null);
  const cardRef = useCallback((element: HTMLElement | null) => {
    card.current = element;
  }, []);
  const shownId = useRef<string | null>(null);
  const currentItem = useRef(item);
  currentItem.current = item;
  const currentRemembered = useRef(remembered);
  currentRemembered.current = remembered;
  const source = useRef(sourceBox);
  source.current = sourceBox;
  const mounted = useRef(true);
  useLayoutEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const itemId = item?.id ?? null;
  // `item` and `remembered` are read as they were when the id changed; only the id drives motion.
  useLayoutEffect(() => {
    const item = currentItem.current;
    const remembered = currentRemembered.current;
    const element = card.current;
    const previous = shownId.current;
    shownId.current = itemId;
    const boxOf = (shown: T) => (source.current ? source.current(shown) : defaultSourceBox(shown));
    const reduced = prefersReducedMotion();
    if (itemId !== null && item !== null) {
      if (itemId === previous || !element) return;
      cancelAll(element);
      if (typeof element.animate !== "function") return;
      const from = sourceTransform(boxOf(item), element.getBoundingClientRect());
      element.animate(
        [
          { transform: from, opacity: 0 },
          { transform: "none", opacity: 1 },
        ],
        { duration: reduced ? 0 : FLIP_OPEN_MS, easing: FLIP_OPEN_EASING },
      );
      return;
    }
    if (previous === null || remembered === null) return;
    const forget = () => {
      if (mounted.current && currentItem.current === null) setRemembered(null);
    };
    if (!element || typeof element.animate !== "function") {
      forget();
      return;
    }
    const to = sourceTransform(boxOf(remembered), element.getBoundingClientRect());
    const closing = element.animate(
      [
        { transform: "none", opacity: 1 },
        { transform: to, opacity: 0 },
      ],
      { duration: reduced ? 0 : FLIP_CLOSE_MS, easing: FLIP_CLOSE_EASING, fill: "forwards" },
    );
    closing.onfinish = forget;
    closing.oncancel = forget;
  }, [itemId]);

  return { cardRef, rendered };
}
