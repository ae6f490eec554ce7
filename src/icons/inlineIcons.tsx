// Small fixed glyphs of the sidebar and the scene page, drawn apart from the symbol table.
import type { ReactNode } from "react";
import { sanitizeDrawing } from "./drawingHtml";

/**
 * A line drawing on the 24-unit box in the text colour. `markup` is only ever our own table's, and
 * still passes the drawings' sanitiser on its way into the page.
 */
export function LineGlyph({
  size,
  stroke,
  roundJoins = true,
  label,
  className,
  markup,
  children,
}: {
  size: number;
  stroke: number;
  roundJoins?: boolean;
  label?: string;
  className?: string;
  markup?: string;
  children?: ReactNode;
}) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={stroke}
      strokeLinecap="round"
      strokeLinejoin={roundJoins ? "round" : undefined}
      className={className}
      aria-hidden={label === undefined ? true : undefined}
      role={label === undefined ? undefined : "img"}
      aria-label={label}
      dangerouslySetInnerHTML={markup === undefined ? undefined : { __html: sanitizeDrawing(markup) }}
    >
      {markup === undefined ? children : undefined}
    </svg>
  );
}

export function ComposeIcon() {
  return (
    <LineGlyph size={16} stroke={2}>
      <path d="M12 3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-7" />
      <path d="M18.4 2.6a2.1 2.1 0 0 1 3 3L12 15l-4 1 1-4Z" />
    </LineGlyph>
  );
}

export function PinIcon({ size = 13 }: { size?: number }) {
  return (
    <LineGlyph size={size} stroke={2}>
      <line x1="12" y1="17" x2="12" y2="22" />
      <path d="M5 17h14v-1.76a2 2 0 0 0-1.11-1.79l-1.78-.9A2 2 0 0 1 15 10.76V6h1a2 2 0 0 0 0-4H8a2 2 0 0 0 0 4h1v4.76a2 2 0 0 1-1.11 1.79l-1.78.9A2 2 0 0 0 5 15.24Z" />
    </LineGlyph>
  );
}

export function LockIcon({ size = 12 }: { size?: number }) {
  return (
    <LineGlyph size={size} stroke={2.2} roundJoins={false}>
      <rect x="4" y="11" width="16" height="10" rx="2" />
      <path d="M8 11V7a4 4 0 0 1 8 0v4" />
    </LineGlyph>
  );
}

export function ChevronRightIcon() {
  return (
    <LineGlyph size={12} stroke={2.6}>
      <path d="m9 18 6-6-6-6" />
    </LineGlyph>
  );
}

export function PeopleIcon({ size = 12 }: { size?: number }) {
  return (
    <LineGlyph size={size} stroke={2.2}>
      <path d="M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2" />
      <circle cx="9" cy="7" r="4" />
      <path d="M22 21v-2a4 4 0 0 0-3-3.87" />
      <path d="M16 3.13a4 4 0 0 1 0 7.75" />
    </LineGlyph>
  );
}

export function ArchiveIcon() {
  return (
    <LineGlyph size={13} stroke={2}>
      <rect x="2" y="3" width="20" height="5" rx="1" />
      <path d="M4 8v11a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8" />
      <path d="M10 12h4" />
    </LineGlyph>
  );
}
