import { useCallback, useEffect, useRef, useState } from "react";
import { fnv1a32 } from "../lib/drafts";
import { errorText } from "./versions";
import { mergeOlder, type Timeline } from "./timeline";
import { serviceFetch } from "../lib/server";

export const TIMELINE_FRESH_MS = 60_000;

type Cached = { at: number; timeline: Timeline };
const cache = new Map<string, Cached>();

export type TimelineQuery = {
  serverBaseUrl: string;
  authToken: string | null;
  sceneId: string | null;
  cellId?: string;
  people?: string[];
};

// The key carries a hash of the account, so a timeline cached for one account is never shown
// to another that signs in on the same page.
export function timelineCacheKey({ serverBaseUrl, authToken, sceneId, cellId, people }: TimelineQuery): string {
  const account = fnv1a32(`${serverBaseUrl}|${authToken ?? ""}`).toString(36);
  return `${serverBaseUrl}|${sceneId ?? ""}|${cellId ?? ""}|${(people ?? []).join(",")}|${account}`;
}

export function clearTimelineCache(): void {
  cache.clear();
}

/** A cached timeline still fresh enough to show at once, else null. */
export function freshTimeline(key: string, now: number = Date.now()): Timeline | null {
  const hit = cache.get(key);
  return hit && now - hit.at < TIMELINE_FRESH_MS ? hit.timeline : null;
}

export function cacheTimeline(key: string, timeline: Timeline, now: number = Date.now()): void {
  cache.set(key, { at: now, timeline });
}

export function timelineUrl(query: TimelineQuery, before?: string): string {
  const params = new URLSearchParams();
  params.append("scene", query.sceneId ?? "");
  params.append("days", "14");
  params.append("tz", Intl.DateTimeFormat().resolvedOptions().timeZone);
  if (query.cellId) params.append("cell", query.cellId);
  if (before) params.append("before", before);
  for (const person of query.people ?? []) params.append("person", person);
  return `${query.serverBaseUrl}/api/timeline?${params.toString()}`;
}

async function fetchTimeline(query: TimelineQuery, before?: string): Promise<Timeline> {
  const headers: Record<string, string> = {};
  if (query.authToken) headers.Authorization = `Bearer ${query.authToken}`;
  const response = await serviceFetch(timelineUrl(query, before), { headers });
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    body = null;
  }
  if (!response.ok) throw new Error(errorText(body, `Failed (${response.status})`));
  return body as Timeline;
}

export type TimelineState = {
  timeline: Timeline | null;
  loading: boolean;
  error: string | null;
  loadOlder: () => Promise<void>;
  reload: () => void;
};

export function useTimeline(query: TimelineQuery): TimelineState {
  const { serverBaseUrl, authToken, sceneId, cellId } = query;
  const peopleKey = (query.people ?? []).join(",");
  const [timeline, setTimeline] = useState<Timeline | null>(null);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [generation, setGeneration] = useState(0);
  const counter = useRef(0);
  // A reload keeps what is shown until the fresh answer replaces it: an undo's confirmation,
  // drawn inside the feed, must not vanish under a skeleton the moment it appears.
  const keepShown = useRef(false);
  const current = useRef<Timeline | null>(null);
  current.current = timeline;
  const key = timelineCacheKey({ serverBaseUrl, authToken, sceneId, cellId, people: peopleKey ? peopleKey.split(",") : [] });

  useEffect(() => {
    if (!sceneId || !authToken) {
      counter.current += 1;
      setTimeline(null);
      setLoading(false);
      return;
    }
    const people = peopleKey ? peopleKey.split(",") : [];
    const request = (counter.current += 1);
    if (!keepShown.current) setTimeline(freshTimeline(key));
    keepShown.current = false;
    setLoading(true);
    setError(null);
    fetchTimeline({ serverBaseUrl, authToken, sceneId, cellId, people }).then(
      (answer) => {
        cacheTimeline(key, answer);
        if (request !== counter.current) return;
        setTimeline(answer);
        setLoading(false);
      },
      (failure: unknown) => {
        if (request !== counter.current) return;
        setError(failure instanceof Error ? failure.message : String(failure));
        setLoading(false);
      },
    );
  }, [serverBaseUrl, authToken, sceneId, cellId, peopleKey, key, generation]);

  const reload = useCallback(() => {
    cache.delete(key);
    keepShown.current = true;
    setGeneration((n) => n + 1);
  }, [key]);

  const loadOlder = useCallback(async () => {
    const shown = current.current;
    if (!shown?.next || loading || !sceneId) return;
    const request = (counter.current += 1);
    setLoading(true);
    try {
      const older = await fetchTimeline({ serverBaseUrl, authToken, sceneId, cellId, people: peopleKey ? peopleKey.split(",") : [] }, shown.next);
      if (request !== counter.current) return;
      setTimeline((now) => (now ? mergeOlder(now, older) : now));
    } catch (failure) {
      if (request === counter.current) setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      if (request === counter.current) setLoading(false);
    }
  }, [loading, serverBaseUrl, authToken, sceneId, cellId, peopleKey]);

  return { timeline, loading, error, loadOlder, reload };
}
