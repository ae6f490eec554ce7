import { memberMark, webImage } from "./memberNames";

export type MemberAvatarProps = { src?: string | null; fallback?: string | null; email?: string | null };

export function MemberAvatar({ src, fallback, email }: MemberAvatarProps) {
  const image = webImage(src);
  if (image) return <img className="member-avatar" src={image} alt="" referrerPolicy="no-referrer" />;
  const mark = memberMark(src, fallback, email);
  return (
    <span className="member-avatar" aria-hidden="true" style={{ background: mark.color }}>
      {mark.initials}
    </span>
  );
}
