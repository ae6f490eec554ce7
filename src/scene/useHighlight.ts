import { useEffect, useState } from "react";

const HIGHLIGHT_MS = 1_800;

/** Scrolls to a cell just added and flashes its tile once it is drawn (`drawn` changes as the scene does). */
export function useHighlight(drawn: unknown): (cellId: string) => void {
  const [highlight, setHighlight] = useState<string | null>(null);
  useEffect(() => {
    if (!highlight) return;
    const element = document.querySelector(`[data-asset-id="${CSS.escape(highlight)}"]`);
    if (!element) return;
    element.scrollIntoView?.({ behavior: "smooth", block: "center" });
    element.animate?.([{ boxShadow: "0 0 0 3px var(--accent, #7aa2ff)" }, { boxShadow: "0 0 0 0 transparent" }], { duration: HIGHLIGHT_MS, easing: "ease-out" });
    setHighlight(null);
  }, [highlight, drawn]);
  return setHighlight;
}
