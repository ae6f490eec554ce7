import { MARKS, personMark, type PersonMark } from "../ui/personMark";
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

/** A face's mark: initials of the person's name on a colour seeded by the user id (else the id). */
export const faceMark = (person: AudiencePerson): PersonMark => personMark(MARKS.face, person.user_id ?? person.id ?? "", personName(person));

export function audienceLabel(worldName: string, shared: boolean, people: number | null): string {
  if (shared) return `Everyone in ${worldName} can see this${people === null ? "" : ` (${peopleCount(people)})`}`;
  return `Only ${people ? peopleCount(people) : "its people"} can see this`;
}
