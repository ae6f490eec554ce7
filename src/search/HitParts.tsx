import type { CSSProperties } from "react";
import { Icon } from "../icons/Icon";
import type { HitKind } from "./searchHits";
import { highlightParts, KIND_ICONS, KIND_TINTS } from "./searchText";

/** A rounded square in the hit's tint (else its kind's colour) holding its icon. */
export function HitGlyph({ kind, icon, tint, size }: { kind: HitKind; icon?: string | null; tint?: string | null; size: number }) {
  const colour = typeof tint === "string" && /^[0-9a-fA-F]{6}$/.test(tint) ? tint : KIND_TINTS[kind];
  const style: CSSProperties = { width: size, height: size, background: `#${colour}` };
  return (
    <span className="hit-glyph" style={style} aria-hidden="true">
      <Icon name={icon || KIND_ICONS[kind]} size={Math.round(size * 0.52)} />
    </span>
  );
}

/** The text with the first occurrence of the query marked. */
export function Highlighted({ text, query }: { text: string; query: string }) {
  const parts = highlightParts(text, query);
  if (!parts) return <>{text}</>;
  return (
    <>
      {parts.before}
      <mark>{parts.match}</mark>
      {parts.after}
    </>
  );
}
