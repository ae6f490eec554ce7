import { useEffect, useRef, useState } from "react";
import { membersApi } from "../lib/api/people";
import type { MentionCandidate } from "./mentions";

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null;

/** The scene's people who have a handle, as mention candidates. */
export function rosterCandidates(members: unknown): MentionCandidate[] {
  if (!Array.isArray(members)) return [];
  return members.filter(isObject).flatMap((member) => {
    const handle = member.github_username;
    if (typeof handle !== "string" || !handle) return [];
    return [
      {
        username: handle,
        name: typeof member.name === "string" ? member.name : null,
        avatarUrl: typeof member.avatar_url === "string" ? member.avatar_url : null,
        kind: "person" as const,
      },
    ];
  });
}

export function useMentionRoster(sceneId: string | null | undefined): MentionCandidate[] {
  const [candidates, setCandidates] = useState<MentionCandidate[]>([]);
  const asked = useRef(0);
  useEffect(() => {
    const mine = ++asked.current;
    if (!sceneId) {
      setCandidates([]);
      return;
    }
    membersApi.roster(sceneId).then(
      (members) => {
        if (mine === asked.current) setCandidates(rosterCandidates(members));
      },
      // A failed request keeps what was there.
      () => undefined,
    );
  }, [sceneId]);
  return candidates;
}
