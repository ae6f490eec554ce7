import { useEffect, useReducer, useRef } from "react";
import type { PendingJob } from "../lib/types";
import { initialRightColumn, rightColumnStep, type RightColumn, type RightColumnAction } from "./rightColumn";

type Param = [value: string | null, set: (value: string | null) => void];

/**
 * The column beside the scene (job sheet, history, a job about to start). Its steps are worked
 * out at once on the newest state, so two in one event build on each other; a step that opens
 * another job writes it to the address, and a job the address opens closes the open cell.
 */
export function useRightColumn(initialPendingJob: PendingJob | null, [job, setJob]: Param, [asset, setAsset]: Param) {
  const [column, dispatchColumn] = useReducer(
    (_state: RightColumn, step: RightColumn) => step,
    initialPendingJob,
    (pending) => initialRightColumn(pending),
  );
  const columnRef = useRef(column);
  columnRef.current = column;
  const dispatch = (action: RightColumnAction) => {
    const step = rightColumnStep(columnRef.current, action, job);
    columnRef.current = step.state;
    dispatchColumn(step.state);
    if (step.job !== undefined && step.job !== job) setJob(step.job);
  };
  const lastJob = useRef(job);
  useEffect(() => {
    if (lastJob.current === job) return;
    lastJob.current = job;
    if (job && asset && !columnRef.current.justCreated) setAsset(null);
    dispatch({ type: "jobChanged" });
  });
  return { column, dispatch };
}
