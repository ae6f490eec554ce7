import { useEffect, useRef } from "react";
import { SceneIcon } from "../icons/Icon";
import { ControlGlyph } from "../icons/controlIcons";
import { findCountLabel, type CellFind } from "./useCellFind";

/** The find bar in the sheet's header. */
export function FindBar({ find }: { find: CellFind }) {
  const input = useRef<HTMLInputElement>(null);
  const query = find.query ?? "";

  useEffect(() => {
    const element = input.current;
    if (!element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, []);

  return (
    <div className="cell-find" role="search">
      <SceneIcon name="magnifyingglass" size={13} />
      <input
        ref={input}
        aria-label="Find in this cell"
        placeholder="Find in this cell"
        autoComplete="off"
        spellCheck={false}
        size={Math.max(7, query.length + 1)}
        value={query}
        onChange={(event) => find.setQuery(event.target.value)}
        onKeyDown={(event) => {
          const back = event.key === "ArrowUp" || (event.key === "Enter" && event.shiftKey);
          const forward = event.key === "ArrowDown" || (event.key === "Enter" && !event.shiftKey);
          if (!back && !forward) return;
          event.preventDefault();
          find.step(back ? -1 : 1);
        }}
      />
      <span className="cell-find-count" aria-live="polite">
        {findCountLabel(find)}
      </span>
      <button type="button" title="Previous (↑)" aria-label="Previous match" onClick={() => find.step(-1)}>
        <ControlGlyph name="arrowUp" />
      </button>
      <button type="button" title="Next (↓)" aria-label="Next match" onClick={() => find.step(1)}>
        <ControlGlyph name="arrowDown" />
      </button>
      <button type="button" title="Clear" aria-label="Clear find" onClick={find.close}>
        <ControlGlyph name="close" />
      </button>
    </div>
  );
}

/** Where the matches lie, along the sheet's edge. */
export function FindRail({ find }: { find: CellFind }) {
  const positions = find.result?.positions ?? [];
  if (find.query === null || positions.length === 0) return null;
  return (
    <div className="cell-find-rail" aria-hidden="true">
      {positions.map((position, index) => (
        <span key={index} className={index === find.result?.at ? "now" : undefined} style={{ top: `${position * 100}%` }} />
      ))}
    </div>
  );
}
