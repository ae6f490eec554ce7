import { useEffect, useRef } from "react";
import { jobsApi } from "../lib/api";
import { jobIsRunning, jobNeedsYou, jobTab } from "../lib/records";
import { safeSetItem } from "../lib/sceneCache";
import { currentUserId } from "../lib/server";
import { replaceQueryParam } from "../lib/urlState";

// The job last open in each scene, so that coming back to a scene brings back what the user was
// doing. A scene whose job was closed is remembered as null: coming back opens nothing.

const SCENE_JOBS_KEY = "tovrel.sceneJobs";
const MAX_SCENES = 200;

export type RememberableJob = {
  id: string;
  user_id?: string | null;
  origin?: string | null;
  schedule?: unknown;
  status?: unknown;
  run_status?: unknown;
  blocked_on?: unknown;
};

function readSceneJobs(): Record<string, string | null> {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(SCENE_JOBS_KEY) ?? "{}");
    return value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, string | null>) : {};
  } catch {
    return {};
  }
}

/** Stores the scene's open job as the newest entry, keeping at most 200 scenes. */
export function rememberOpenJob(sceneId: string, jobId: string | null): void {
  const map = readSceneJobs();
  if (sceneId in map && map[sceneId] === jobId) return;
  delete map[sceneId];
  map[sceneId] = jobId;
  const ids = Object.keys(map);
  for (const id of ids.slice(0, Math.max(0, ids.length - MAX_SCENES))) delete map[id];
  safeSetItem(SCENE_JOBS_KEY, JSON.stringify(map));
}

/** The job to bring back: an id, null for "nothing", or undefined while the jobs are still to come. */
export function rememberedJobFor(sceneId: string, jobs: RememberableJob[] | null | undefined): string | null | undefined {
  const map = readSceneJobs();
  if (sceneId in map) return map[sceneId];
  if (!jobs) return undefined;
  const userId = currentUserId();
  if (!userId) return null;
  const job = jobs.find(
    (candidate) =>
      candidate.user_id === userId &&
      jobTab(candidate.origin) === "work" &&
      !candidate.schedule &&
      (jobIsRunning(candidate) || jobNeedsYou(candidate)),
  );
  return job ? job.id : null;
}

/** Forgets the scene's job when it is still the one remembered: the scene then opens with nothing. */
function forgetOpenJob(sceneId: string, jobId: string): void {
  const map = readSceneJobs();
  if (map[sceneId] === jobId) rememberOpenJob(sceneId, null);
}

const askService = (jobId: string) => jobsApi.exists(jobId);

export function useLastOpenJob({
  sceneId,
  openJobId,
  dockEmpty,
  jobs,
  jobsFromService = false,
  jobExists = askService,
}: {
  sceneId: string;
  openJobId: string | null;
  dockEmpty: boolean;
  jobs: RememberableJob[] | null | undefined;
  /** The jobs are the service's own list, not a stored copy of the scene. */
  jobsFromService?: boolean;
  /** Asks the service whether it still has the job (false when it answers not found). */
  jobExists?: (jobId: string) => Promise<boolean>;
}): void {
  const decided = useRef(false);
  const jobSeen = useRef(false);
  // Read when the service answers: the page may have moved on while it was asked.
  const now = useRef({ sceneId, dockEmpty, mounted: true });
  useEffect(() => {
    now.current = { sceneId, dockEmpty, mounted: true };
  });
  useEffect(
    () => () => {
      now.current.mounted = false;
    },
    [],
  );

  useEffect(() => {
    if (decided.current) return;
    if (!dockEmpty) {
      decided.current = true;
      return;
    }
    const remembered = rememberedJobFor(sceneId, jobs);
    if (remembered === undefined) return;
    decided.current = true;
    if (!remembered) return;
    if (jobsFromService && jobs?.some((job) => job.id === remembered)) {
      replaceQueryParam("job", remembered);
      return;
    }
    // The service may no longer have a job this browser remembers (or that a stored copy of the
    // scene still lists): it is opened only once the service has not said it is gone.
    const still = () => now.current.mounted && now.current.sceneId === sceneId && now.current.dockEmpty;
    jobExists(remembered).then(
      (exists) => {
        if (!exists) forgetOpenJob(sceneId, remembered);
        else if (still()) replaceQueryParam("job", remembered);
      },
      () => {
        if (still()) replaceQueryParam("job", remembered);
      },
    );
  }, [sceneId, dockEmpty, jobs, jobsFromService, jobExists]);

  useEffect(() => {
    if (openJobId) jobSeen.current = true;
    if (jobSeen.current) rememberOpenJob(sceneId, openJobId);
  }, [sceneId, openJobId]);
}
