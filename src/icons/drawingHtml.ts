import { htmlSanitizer, type HtmlAllowList } from "../lib/sanitizeHtml";

// Exactly what the drawing tables hold (the symbol table and the menus' own): shapes with numbers,
// path data, plain paints and a rotation. No address, reference, style or text can pass.

const NUMBER = /^-?(\d+(\.\d*)?|\.\d+)$/;
const PATH_DATA = /^[MmLlHhVvCcSsQqTtAaZz\d\s.,-]+$/;
const PAINT = /^(none|currentColor|#[0-9a-f]{3}|#[0-9a-f]{6})$/i;
const PAINTED = { fill: PAINT, "fill-opacity": NUMBER, stroke: PAINT, transform: /^rotate\(-?[\d.]+( -?[\d.]+ -?[\d.]+)?\)$/ };

export const DRAWING_HTML: HtmlAllowList = {
  elements: {
    path: { d: PATH_DATA, ...PAINTED },
    circle: { cx: NUMBER, cy: NUMBER, r: NUMBER, ...PAINTED },
    ellipse: { cx: NUMBER, cy: NUMBER, rx: NUMBER, ry: NUMBER, ...PAINTED },
    rect: { x: NUMBER, y: NUMBER, width: NUMBER, height: NUMBER, rx: NUMBER, ry: NUMBER, ...PAINTED },
  },
  svg: true,
};

const sanitizeDrawingOnce = htmlSanitizer(DRAWING_HTML);
// The tables are fixed, so each drawing is sanitised once and kept.
const sanitized = new Map<string, string>();

/** A drawing's markup as it may be set into the glyph's `svg`. */
export function sanitizeDrawing(markup: string): string {
  let clean = sanitized.get(markup);
  if (clean === undefined) {
    clean = sanitizeDrawingOnce(markup);
    sanitized.set(markup, clean);
  }
  return clean;
}
