import { useState } from "react";
import { faceMark, personName, type AudiencePerson } from "./audience";
import { webImage } from "./memberNames";

export type FacePerson = AudiencePerson;

export function PersonFace({ person }: { person: AudiencePerson }) {
  const [broken, setBroken] = useState(false);
  const name = personName(person);
  const image = webImage(person.avatar_url);
  if (image && !broken)
    return (
      <span className="audience-face" title={name}>
        <img src={image} alt="" referrerPolicy="no-referrer" onError={() => setBroken(true)} />
      </span>
    );
  const mark = faceMark(person);
  return (
    <span className="audience-face" title={name} style={{ background: mark.color }}>
      {mark.initials}
    </span>
  );
}

export { PersonFace as AudienceFace };
