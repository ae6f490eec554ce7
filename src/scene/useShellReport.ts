import { useEffect, useRef } from "react";
import type { SceneSnapshot } from "./mergeSceneDelta";
import { sceneSummary, summaryKey, type SceneSummary } from "./sceneModel";
import type { NeedsYou } from "./sceneStore";

/** Tells the shell what it shows of the scene (name, activity, what waits) each time that changes. */
export function useShellReport(sceneId: string, snapshot: SceneSnapshot | null, needsYou: NeedsYou | undefined, onSceneChange?: (summary: SceneSummary) => void) {
  const summary = sceneSummary(sceneId, snapshot, needsYou);
  const reported = useRef("");
  const changeRef = useRef(onSceneChange);
  changeRef.current = onSceneChange;
  useEffect(() => {
    const key = summaryKey(summary);
    if (!summary || key === reported.current) return;
    reported.current = key;
    changeRef.current?.(summary);
  });
  /** The person just did something here: the scene moves up among the recent ones. */
  return () => onSceneChange?.({ id: sceneId, mine: true, last_activity_at: new Date().toISOString() });
}
