import { useState } from "react";
import { faceHue, faceInitials, personName, type AudiencePerson } from "./audience";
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
  return (
    <span className="audience-face" title={name} style={{ background: `hsl(${faceHue(person.user_id ?? person.id ?? "")} 38% 34%)` }}>
      {faceInitials(name)}
    </span>
  );
}

export { PersonFace as AudienceFace };
