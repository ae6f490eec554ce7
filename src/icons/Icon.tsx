import { iconFor, isDrawnIconUrl } from "./iconFor";
import { LineGlyph } from "./inlineIcons";

// Drawn when a name has no entry: four small rounded squares.
const FALLBACK =
  '<rect x="4" y="4" width="6" height="6" rx="1"/><rect x="14" y="4" width="6" height="6" rx="1"/>' +
  '<rect x="4" y="14" width="6" height="6" rx="1"/><rect x="14" y="14" width="6" height="6" rx="1"/>';

export function Icon({
  name,
  size = 16,
  className,
  decorative = true,
}: {
  name: string | null | undefined;
  size?: number;
  className?: string;
  decorative?: boolean;
}) {
  // The markup comes only from our own table, never from the service: the name merely picks a key.
  const markup = iconFor(name) ?? FALLBACK;
  return (
    <LineGlyph size={size} stroke={1.8} className={className} label={decorative ? undefined : (name ?? "")} markup={markup} />
  );
}

/** A scene's icon: the service's drawn icon shown as a mask in the text colour, else the named symbol. */
export function SceneIcon({
  name,
  url,
  size = 16,
  className,
}: {
  name: string | null | undefined;
  url?: string | null;
  size?: number;
  className?: string;
}) {
  if (isDrawnIconUrl(url)) {
    const mask = `url("${url}") center / contain no-repeat`;
    return (
      <span
        className={className ? `scene-icon-drawn ${className}` : "scene-icon-drawn"}
        aria-hidden="true"
        style={{ display: "inline-block", width: size, height: size, mask, WebkitMask: mask }}
      />
    );
  }
  return <Icon name={name} size={size} className={className} />;
}
