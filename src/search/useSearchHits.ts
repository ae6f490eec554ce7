import { useEffect, useMemo, useState } from "react";
import { searchApi } from "../lib/api";
import {
  addRelatedHits,
  hitMatchesQuery,
  localHits,
  mergeInsideHits,
  mergeServerHits,
  rankLocal,
  recentHits,
  toSearchHits,
  type SearchHit,
} from "./searchHits";
import type { SearchPlace } from "./searchPlaces";

export const SEARCH_QUIET_MS = 180;
export const RELATED_QUIET_MS = 220;
export const PLAIN_MIN = 1;
export const INSIDE_MIN = 3;
export const RELATED_MIN = 3;

export type SearchOperation = (query: string, signal?: AbortSignal) => Promise<unknown>;
export type ServerSearch = { hits: SearchHit[]; pending: boolean; ms: number | null };

type Answer = { text: string; hits: SearchHit[]; ms: number };

const NONE: SearchHit[] = [];

/**
 * One service search that follows the text: asked after a quiet spell, the previous request
 * cancelled on every change. Until the answer for this text arrives, the last answer stays, cut
 * to the hits that still fit, so the list does not blink empty between keystrokes.
 */
export function useServerSearch(text: string, operation: SearchOperation, minLength: number): ServerSearch {
  const [answer, setAnswer] = useState<Answer | null>(null);
  const active = text.length >= minLength;
  useEffect(() => {
    if (!active) return;
    const controller = new AbortController();
    const settled = Date.now();
    const keep = (hits: SearchHit[]) => {
      if (!controller.signal.aborted) setAnswer({ text, hits, ms: Math.round(Date.now() - settled) });
    };
    const timer = setTimeout(() => {
      operation(text, controller.signal).then(
        (raw) => keep(toSearchHits(raw)),
        () => keep(NONE),
      );
    }, SEARCH_QUIET_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [text, operation, active]);
  return useMemo(() => {
    if (!active) return { hits: NONE, pending: false, ms: null };
    if (answer?.text === text) return { hits: answer.hits, pending: false, ms: answer.ms };
    return { hits: (answer?.hits ?? NONE).filter((hit) => hitMatchesQuery(hit, text)), pending: true, ms: null };
  }, [active, answer, text]);
}

/** Related items: the last answer received, whichever text it was for. */
export function useRelatedSearch(text: string, operation: SearchOperation = searchApi.related): SearchHit[] {
  const [hits, setHits] = useState<SearchHit[]>(NONE);
  const active = text.length >= RELATED_MIN;
  useEffect(() => {
    if (!active) return;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      operation(text, controller.signal).then(
        (raw) => {
          if (!controller.signal.aborted) setHits(toSearchHits(raw));
        },
        () => {
          if (!controller.signal.aborted) setHits(NONE);
        },
      );
    }, RELATED_QUIET_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [text, operation, active]);
  return active ? hits : NONE;
}

export type SearchOperations = { search: SearchOperation; inside: SearchOperation; related: SearchOperation };

export type SearchHits = { hits: SearchHit[]; pending: boolean; rowsMs: number | null };

/** The list for the typed text: local hits at once, the service's three searches merged in. */
export function useSearchHits(
  typed: string,
  places: readonly SearchPlace[],
  { operations = searchApi, epoch = 0 }: { operations?: SearchOperations; epoch?: number } = {},
): SearchHits {
  const text = typed.trim();
  // The index follows the places (and each opening, for snapshots cached since), never the keystrokes.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- `epoch` only asks for a rebuild
  const index = useMemo(() => localHits(places), [places, epoch]);
  const plain = useServerSearch(text, operations.search, PLAIN_MIN);
  const inside = useServerSearch(text, operations.inside, INSIDE_MIN);
  const related = useRelatedSearch(text, operations.related);
  return useMemo(() => {
    if (text === "") return { hits: recentHits(index), pending: false, rowsMs: null };
    const merged = mergeInsideHits(mergeServerHits(rankLocal(index, text), plain.hits), inside.hits);
    return { hits: addRelatedHits(merged, related, index), pending: plain.pending || inside.pending, rowsMs: plain.ms };
  }, [text, index, plain, inside, related]);
}
