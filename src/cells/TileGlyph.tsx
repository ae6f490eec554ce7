import { Icon } from "../icons/Icon";
import { typeInitials } from "../icons/iconFor";
import type { Cell } from "../lib/types";
import { cellColor } from "../ui/colors";

const DARK_BELOW = 0.22;

/** Relative brightness of a six-digit hex colour; anything else counts as bright. */
export function glyphLuminance(color: string): number {
  const digits = color.replace(/^#/, "");
  if (!/^[0-9a-f]{6}$/i.test(digits)) return 1;
  const [r, g, b] = [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16) / 255);
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function TileGlyph({
  asset,
  className,
  iconSize = 14,
  variant = "chip",
}: {
  asset: Cell;
  className?: string;
  iconSize?: number;
  variant?: "chip" | "appIcon";
}) {
  const color = cellColor(asset);
  const style =
    variant === "chip"
      ? { background: color, color: "#fff" }
      : { background: "var(--glyph-plate, #202024)", color: glyphLuminance(color) < DARK_BELOW ? "#f0a500" : color };
  return (
    <span className={className ? `wt-glyph ${className}` : "wt-glyph"} style={style} aria-hidden="true">
      {asset.icon ? <Icon name={asset.icon} size={iconSize} /> : <span className="wt-glyph-initials">{typeInitials(asset.type)}</span>}
    </span>
  );
}
