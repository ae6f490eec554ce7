import { useRef, type ReactElement } from "react";
import { ConfirmPopover } from "./ConfirmPopover";
import type { CellToolbarState, ToolbarEntry } from "./useCellToolbar";

// Icons a page may name for its toolbar items, each one stroked path on a 16-unit square.
export const TOOLBAR_ICONS: Record<string, string> = {
  "chevron.left": "M10 3 5 8l5 5",
  "chevron.right": "m6 3 5 5-5 5",
  "arrow.clockwise": "M13 8a5 5 0 1 1-1.46-3.54M13 2.5V5h-2.5",
  "doc.on.clipboard": "M6 2.5h4v2H6zM5 3.5H3.5v10h9v-10H11M6 8h4M6 10.5h4",
  keyboard: "M1.5 4h13v8h-13zM4 6.5h.5M7 6.5h.5M10 6.5h.5M5 9.5h6",
  "arrow.down.to.line": "M8 2v8M4.5 6.5 8 10l3.5-3.5M3 13.5h10",
  "square.and.arrow.up": "M8 10V1.5M5 4.5l3-3 3 3M5.5 7H3.5v7.5h9V7h-2",
  plus: "M8 3v10M3 8h10",
  magnifyingglass: "M7 2.5a4.5 4.5 0 1 1 0 9 4.5 4.5 0 0 1 0-9zM10.3 10.3 14 14",
};

function ToolbarGlyph({ path }: { path: string }) {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" fill="none" stroke="currentColor" strokeWidth="1.6" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d={path} />
    </svg>
  );
}

function labelOf(item: ToolbarEntry): string {
  if (item.failure) return `${item.title} failed: ${item.failure}`;
  if (item.running) return `${item.title}…`;
  return item.title;
}

/** "Delete this? It cannot be undone." -> title "Delete this?", body "It cannot be undone." */
export function splitConfirmation(text: string): { title: string; body?: string } {
  const at = text.indexOf("? ");
  return at === -1 ? { title: text } : { title: text.slice(0, at + 1), body: text.slice(at + 2) };
}

export function CellToolbar({ toolbar, buttonClassName }: { toolbar: CellToolbarState | null; buttonClassName: string }): ReactElement | null {
  const anchor = useRef<HTMLButtonElement | null>(null);
  if (!toolbar || toolbar.items.length === 0) return null;
  const asking = toolbar.asking ? toolbar.items.find((item) => item.id === toolbar.asking!.id) : undefined;
  return (
    <>
      {toolbar.items.map((item) => {
        const path = item.icon ? TOOLBAR_ICONS[item.icon] : undefined;
        const label = labelOf(item);
        return (
          <button
            key={item.id}
            type="button"
            className={`${buttonClassName} cell-toolbar-button`}
            title={label}
            aria-label={label}
            data-state={item.running ? "running" : item.failure ? "failed" : undefined}
            data-destructive={item.destructive ? "" : undefined}
            data-label={path ? undefined : ""}
            aria-busy={item.running ? true : undefined}
            aria-expanded={toolbar.asking?.id === item.id ? true : undefined}
            disabled={item.disabled}
            onClick={(event) => {
              event.stopPropagation();
              anchor.current = event.currentTarget;
              toolbar.invoke(item.id);
            }}
          >
            {path ? <ToolbarGlyph path={path} /> : <span className="cell-toolbar-label">{item.title}</span>}
          </button>
        );
      })}
      {asking?.confirm && toolbar.asking ? (
        <ConfirmPopover
          anchorRef={anchor}
          {...splitConfirmation(asking.confirm)}
          verb={asking.title}
          destructive={asking.destructive}
          onCancel={() => toolbar.asking?.answer(false)}
          onConfirm={() => toolbar.asking?.answer(true)}
        />
      ) : null}
    </>
  );
}
