import { avatarHue, avatarInitials, webImage } from "./memberNames";

export type MemberAvatarProps = { src?: string | null; fallback?: string | null; email?: string | null };

export function MemberAvatar({ src, fallback, email }: MemberAvatarProps) {
  const image = webImage(src);
  if (image) return <img className="member-avatar" src={image} alt="" referrerPolicy="no-referrer" />;
  const seed = (src || fallback || email || "?").toLowerCase();
  return (
    <span className="member-avatar" aria-hidden="true" style={{ background: `hsl(${avatarHue(seed)} 38% 28%)` }}>
      {avatarInitials(fallback, email)}
    </span>
  );
}
