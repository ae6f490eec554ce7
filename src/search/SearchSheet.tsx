import { useEffect } from "react";
import { readQueryParam } from "../lib/urlState";
import { useEscapeLayer } from "../ui/escapeLayers";
import type { SearchPlace } from "./searchPlaces";

// Stand-in until the search sheet is built: it holds the sheet's place and its closing rules.
export function SearchSheet({
  open,
  onClose,
}: {
  open: boolean;
  onClose: () => void;
  places: SearchPlace[];
  onStartJob?: (query: string) => void;
  worldName?: string;
}) {
  useEscapeLayer(open && readQueryParam("asset") === null, onClose);
  useEffect(() => {
    if (!open) return;
    document.body.classList.add("sheet-open");
    return () => document.body.classList.remove("sheet-open");
  }, [open]);
  if (!open) return null;
  return (
    <div role="dialog" aria-modal="true" aria-label="Search" className="search-standin">
      <p className="muted">Search comes later.</p>
    </div>
  );
}
