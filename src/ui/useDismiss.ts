import { useEffect, useRef, type RefObject } from "react";

/**
 * While `open`, calls `close` on a mouse press outside every element of `inside` and, unless
 * `pressOnly`, on any scroll (heard in the capture phase, so a scrolling list inside the page
 * counts) and on a window resize.
 */
export function useDismiss(open: boolean, inside: RefObject<HTMLElement | null>[], close: () => void, pressOnly = false): void {
  const latest = useRef({ inside, close });
  latest.current = { inside, close };
  useEffect(() => {
    if (!open) return;
    const dismiss = () => latest.current.close();
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (!latest.current.inside.some((ref) => ref.current?.contains(target))) dismiss();
    };
    document.addEventListener("mousedown", onPress);
    if (pressOnly) return () => document.removeEventListener("mousedown", onPress);
    window.addEventListener("scroll", dismiss, true);
    window.addEventListener("resize", dismiss);
    return () => {
      document.removeEventListener("mousedown", onPress);
      window.removeEventListener("scroll", dismiss, true);
      window.removeEventListener("resize", dismiss);
    };
  }, [open, pressOnly]);
}
