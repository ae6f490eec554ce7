// Motion shared by the sheets and the cell flip.

export const FLIP_OPEN_MS = 340;
export const FLIP_OPEN_EASING = "cubic-bezier(.22, 1.12, .36, 1)";
export const FLIP_CLOSE_MS = 300;
export const FLIP_CLOSE_EASING = "cubic-bezier(.3, .8, .4, 1)";

export function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}
