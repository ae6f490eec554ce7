// Finding, ranking and inserting @-mentions in the composer's text.

export type MentionCandidate = { username: string; name: string | null; avatarUrl: string | null; kind: "person" | "agent" };
export type MentionQuery = { start: number; end: number; query: string };

export const AGENT_CANDIDATE: MentionCandidate = { username: "agent", name: "Agent", avatarUrl: null, kind: "agent" };
export const MAX_MENTIONS = 6;

// An "@" opens a mention only where a handle can begin, so e-mail addresses stay plain text.
const OPENS_MENTION = /[\s([{"']/;
const HANDLE = /^[A-Za-z0-9._-]*$/;

export function findMentionQuery(text: string, caret: number): MentionQuery | null {
  const before = text.slice(0, caret);
  const start = before.lastIndexOf("@");
  if (start < 0) return null;
  if (start > 0 && !OPENS_MENTION.test(before[start - 1])) return null;
  const query = before.slice(start + 1);
  if (!HANDLE.test(query)) return null;
  return { start, end: caret, query };
}

/** The candidates offered: the agent first unless the list already holds an agent; none without a list. */
export function withAgentCandidate(candidates: readonly MentionCandidate[] | undefined): MentionCandidate[] {
  if (!candidates) return [];
  return candidates.some((c) => c.kind === "agent") ? [...candidates] : [AGENT_CANDIDATE, ...candidates];
}

export function rankMentionCandidates(candidates: readonly MentionCandidate[], query: string, limit = MAX_MENTIONS): MentionCandidate[] {
  const q = query.toLowerCase();
  const score = (c: MentionCandidate): number => {
    if (!q) return 1;
    const fields = [c.username.toLowerCase(), (c.name ?? "").toLowerCase()];
    if (fields.some((f) => f.startsWith(q))) return 3;
    if (fields.some((f) => f.includes(q))) return 2;
    return 0;
  };
  return candidates
    .map((candidate, index) => ({ candidate, index, score: score(candidate) }))
    .filter((entry) => entry.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .slice(0, limit)
    .map((entry) => entry.candidate);
}

/** The text with the mention replaced by "@" + username + " ", and where the caret goes. */
export function insertMention(text: string, mention: MentionQuery, username: string): { text: string; caret: number } {
  const inserted = `@${username} `;
  return { text: text.slice(0, mention.start) + inserted + text.slice(mention.end), caret: mention.start + inserted.length };
}
