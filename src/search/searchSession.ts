import { useCallback, useEffect, useRef } from "react";
import { searchApi } from "../lib/api";
import { hitKey, type SearchHit } from "./searchHits";

export type SearchSession = {
  query: string;
  shown: string[];
  picked: string | null;
  rank: number | null;
  startedJob: boolean;
  rowsMs: number | null;
};

export type SessionMoment = { query: string; shown: readonly SearchHit[]; rowsMs: number | null };

/** What the service learns about one search; nothing for an empty query. */
export function sessionReport(moment: SessionMoment, picked: SearchHit | null, startedJob: boolean): SearchSession | null {
  const query = moment.query.trim();
  if (query === "") return null;
  const shown = moment.shown.map(hitKey);
  const key = picked ? hitKey(picked) : null;
  const rank = key === null ? null : shown.indexOf(key);
  return { query, shown, picked: key, rank: rank === null || rank < 0 ? null : rank, startedJob, rowsMs: moment.rowsMs };
}

export type SessionSender = (report: SearchSession) => unknown;

const sendToService: SessionSender = (report) => searchApi.recordSession(report);

/**
 * Reports each search once: when a hit is opened, when a job is started, or, when the panel goes
 * away with neither since the text last changed, as abandoned. A new text arms the report again.
 */
export function useSearchSession(open: boolean, moment: SessionMoment, send: SessionSender = sendToService) {
  const latest = useRef(moment);
  const sender = useRef(send);
  useEffect(() => {
    latest.current = moment;
    sender.current = send;
  });
  const armed = useRef(true);

  const emit = useCallback((picked: SearchHit | null, startedJob: boolean) => {
    armed.current = false;
    const report = sessionReport(latest.current, picked, startedJob);
    if (!report) return;
    try {
      // Reports are best effort: a failure never reaches the user.
      Promise.resolve(sender.current(report)).catch(() => undefined);
    } catch {
      // As above.
    }
  }, []);

  const query = moment.query.trim();
  useEffect(() => {
    armed.current = true;
  }, [query]);

  useEffect(() => {
    if (!open) return;
    armed.current = true;
    return () => {
      if (armed.current) emit(null, false);
    };
  }, [open, emit]);

  return {
    picked: useCallback((hit: SearchHit) => emit(hit, false), [emit]),
    startedJob: useCallback(() => emit(null, true), [emit]),
  };
}
