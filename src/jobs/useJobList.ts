import { useCallback, useEffect, useRef, useState } from "react";
import { jobsApi } from "../lib/api";
import { errorText } from "../lib/apiFetch";
import { jobTab } from "../lib/records";
import type { JobRow } from "../lib/types";
import type { Job } from "../lib/jobStatus";

export type JobFilter = "open" | "done" | "runs" | "sessions" | "archived";
export type ListedJob = Job | JobRow;

export const JOB_PAGE_SIZE = 50;

type JobLister = (query: Parameters<typeof jobsApi.list>[0]) => ReturnType<typeof jobsApi.list>;

// One function for the life of the page: a new loader reloads the list.
const listJobs: JobLister = (query) => jobsApi.list(query);

/**
 * A scene's jobs of one tab, fifty at a time. Every load takes a number; an answer that comes back
 * after a newer load started (a quick change of tab, a refresh during "Load more") is dropped.
 */
export function useJobList(sceneId: string, filter: JobFilter, open: boolean, seedJobs: Job[], list: JobLister = listJobs) {
  const [jobs, setJobs] = useState<ListedJob[]>([]);
  const [hasMore, setHasMore] = useState(false);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const counter = useRef(0);
  const held = useRef<ListedJob[]>([]);
  held.current = jobs;
  const loadingNow = useRef(false);
  const seed = useRef(seedJobs);
  seed.current = seedJobs;

  const load = useCallback(
    (offset: number) => {
      const mine = ++counter.current;
      loadingNow.current = true;
      setLoading(true);
      setError(null);
      list({ sceneId, filter, limit: JOB_PAGE_SIZE, offset }).then(
        (answer) => {
          if (mine !== counter.current) return;
          const more = answer.hasMore === true;
          if (offset === 0) setJobs(answer.jobs);
          else
            setJobs((rows) => {
              // Jobs that moved up the list while paging arrive again; keep the one already shown.
              const have = new Set(rows.map((row) => row.id));
              return [...rows, ...answer.jobs.filter((row) => !have.has(row.id))];
            });
          setHasMore(more);
          loadingNow.current = false;
          setLoading(false);
        },
        (failure: unknown) => {
          if (mine !== counter.current) return;
          setError(errorText(failure));
          loadingNow.current = false;
          setLoading(false);
        },
      );
    },
    [sceneId, filter, list],
  );

  useEffect(() => {
    if (!open) return;
    setJobs(filter === "open" ? seed.current.filter((job) => jobTab(job.origin) === "work") : []);
    setHasMore(false);
    load(0);
  }, [open, load, filter]);

  const loadMore = useCallback(() => {
    if (loadingNow.current) return;
    load(held.current.length);
  }, [load]);
  const refresh = useCallback(() => load(0), [load]);

  return { jobs, hasMore, loading, error, loadMore, refresh };
}
