import { useState } from "react";
import { TINTS } from "../shell/colors";

export type FacePerson = { id?: string | null; user_id?: string | null; name?: string | null; avatar_url?: string | null };

export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const letters = words.length === 1 ? [...words[0]].slice(0, 1) : [[...words[0]][0], [...words[words.length - 1]][0]];
  return letters.join("").toUpperCase();
}

/** The same person gets the same colour on every face. */
export function faceColor(key: string): string {
  let hash = 0;
  for (const char of key) hash = (hash * 31 + char.codePointAt(0)!) >>> 0;
  return TINTS[hash % TINTS.length];
}

export function PersonFace({ person }: { person: FacePerson }) {
  const [broken, setBroken] = useState(false);
  const name = person.name ?? "";
  if (person.avatar_url && !broken)
    return (
      <span className="audience-face" title={name}>
        <img src={person.avatar_url} alt="" referrerPolicy="no-referrer" onError={() => setBroken(true)} />
      </span>
    );
  return (
    <span className="audience-face" title={name} style={{ background: faceColor(person.user_id ?? person.id ?? name) }}>
      {initialsOf(name)}
    </span>
  );
}
