import type { ReactNode } from "react";
import { useFlipOpen, type SheetItem } from "./useFlipOpen";
import { useSheetLayer } from "./useSheetLayer";

export type SheetSize = "cell" | "form" | "list";

type SheetCardProps<T extends SheetItem> = {
  item: T | null;
  title?: ReactNode | ((item: T) => ReactNode);
  size?: SheetSize;
  icon?: ReactNode;
  headless?: boolean;
  className?: string;
  onBack?: () => void;
  actions?: (item: T) => ReactNode;
  onClose: () => void;
  children: (item: T) => ReactNode;
};

function classes(...names: (string | false | null | undefined)[]): string {
  return names.filter(Boolean).join(" ");
}

/** A modal card that grows from the element that opened it; the body exists only while an item is shown. */
export function SheetCard<T extends SheetItem>({
  item,
  title,
  size = "cell",
  icon,
  headless = false,
  className,
  onBack,
  actions,
  onClose,
  children,
}: SheetCardProps<T>) {
  const open = item !== null;
  const { cardRef, rendered } = useFlipOpen(item);
  useSheetLayer(open, onClose);
  const heading = rendered && typeof title === "function" ? title(rendered) : (title as ReactNode);

  return (
    <>
      <div className={classes("sheet-backdrop", open && "open")} onClick={onClose} aria-hidden="true" />
      <aside
        ref={cardRef}
        role="dialog"
        aria-modal="true"
        aria-hidden={open ? undefined : true}
        aria-label={typeof heading === "string" ? heading : undefined}
        className={classes("asset-sheet", "asset-sheet-zoom", "card-sheet", `card-${size}`, className, open && "open")}
      >
        {rendered && !headless ? (
          <header className="asset-sheet-head">
            {onBack ? (
              <button type="button" className="asset-sheet-back" aria-label="Back" onClick={onBack}>
                <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
                  <path d="M10 12.5 5.5 8 10 3.5" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
                </svg>
              </button>
            ) : null}
            {icon ? <span className="asset-sheet-glyph">{icon}</span> : null}
            <span className="asset-sheet-name">{heading}</span>
            {actions ? actions(rendered) : null}
            <SheetCloseButton onClose={onClose} />
          </header>
        ) : null}
        {rendered ? <div className="asset-sheet-body">{children(rendered)}</div> : null}
      </aside>
    </>
  );
}

export function SheetCloseButton({ onClose }: { onClose: () => void }) {
  return (
    <button type="button" className="asset-sheet-close" aria-label="Close" title="Close" onClick={onClose}>
      <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
        <path d="M4.5 4.5 11.5 11.5M11.5 4.5 4.5 11.5" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
      </svg>
    </button>
  );
}

/** The row under a sheet's form for its primary button (class "card-primary"). */
export function CardFooter({ children }: { children: ReactNode }) {
  return <div className="card-footer">{children}</div>;
}
