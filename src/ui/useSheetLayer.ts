import { useEffect } from "react";
import { useEscapeLayer } from "./escapeLayers";

// While any sheet is open the body carries "sheet-open": the page stops scrolling and other
// screens know a modal is up. Counted, so closing one of two open sheets keeps the class.
let openSheets = 0;

export function useSheetLayer(open: boolean, onClose: () => void): void {
  useEscapeLayer(open, onClose);
  useEffect(() => {
    if (!open) return;
    openSheets += 1;
    document.body.classList.add("sheet-open");
    return () => {
      openSheets -= 1;
      if (openSheets === 0) document.body.classList.remove("sheet-open");
    };
  }, [open]);
}
