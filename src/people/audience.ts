export type AudiencePerson = {
  id?: string | null;
  user_id?: string | null;
  name?: string | null;
  github_username?: string | null;
  email?: string | null;
  avatar_url?: string | null;
  role?: string;
  pending_invite?: boolean;
  [key: string]: unknown;
};

export const personName = (person: AudiencePerson): string => person.name || person.github_username || person.email || "Someone";

export const peopleCount = (n: number): string => (n === 1 ? "1 person" : `${n} people`);

export function faceHue(key: string): number {
  let hue = 0;
  for (let at = 0; at < key.length; at += 1) hue = (hue * 31 + key.charCodeAt(at)) % 360;
  return hue;
}

export function faceInitials(name: string): string {
  const parts = name.split("@")[0].split(/[\s._-]+/).filter(Boolean);
  if (parts.length === 0) return "?";
  return parts
    .slice(0, 2)
    .map((part) => part.charAt(0).toUpperCase())
    .join("");
}

export function audienceLabel(worldName: string, shared: boolean, people: number | null): string {
  if (shared) return `Everyone in ${worldName} can see this${people === null ? "" : ` (${peopleCount(people)})`}`;
  return `Only ${people ? peopleCount(people) : "its people"} can see this`;
}
