import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { EditingSchedule } from "../composer/Composer";
import { subscriptionsApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { cellFields, scheduleToSubscription, type Schedule } from "../lib/records";
import type { Cell } from "../lib/types";
import type { SceneSnapshot } from "./mergeSceneDelta";
import type { SceneStore } from "./sceneStore";
import { deleteScheduleQuestion, newRunPulses, PULSE_MS, scheduleBeingEdited } from "./schedules";
import { jobRecords, scheduleCells } from "./sceneModel";

/**
 * The scene's schedules: the one being edited in the composer, the one whose runs are open, the
 * rows that pulse when a run starts, and the changes, each followed by a refetch of the scene.
 */
export function useSceneSchedules(store: SceneStore, snapshot: SceneSnapshot | null) {
  const schedules = useMemo(() => scheduleCells(snapshot?.assets ?? []), [snapshot?.assets]);
  const [editingSchedule, setEditingSchedule] = useState<EditingSchedule | null>(null);
  const [runsCellId, setRunsCellId] = useState<string | null>(null);
  const runsCell = runsCellId ? (schedules.find((cell) => cell.id === runsCellId) ?? null) : null;

  const [pulsing, setPulsing] = useState<ReadonlySet<string>>(new Set());
  const pulse = useCallback((id: string) => {
    setPulsing((current) => new Set(current).add(id));
    setTimeout(
      () =>
        setPulsing((current) => {
          const next = new Set(current);
          next.delete(id);
          return next;
        }),
      PULSE_MS,
    );
  }, []);
  const seenJobs = useRef<Set<string> | null>(null);
  useEffect(() => {
    if (!snapshot?.jobs) return;
    const step = newRunPulses(seenJobs.current, jobRecords(snapshot.jobs));
    seenJobs.current = step.seen;
    step.pulse.forEach(pulse);
  }, [snapshot?.jobs, pulse]);

  const scheduleAction = async (action: () => Promise<unknown>) => {
    try {
      await action();
      await store.refetch();
    } catch (failure) {
      store.setError(errorText(failure));
    }
  };
  const saveSchedule = async (subscriptionId: string, text: string, schedule: Schedule) => {
    try {
      await subscriptionsApi.update(subscriptionId, scheduleToSubscription(text, schedule));
      setEditingSchedule(null);
      await store.refetch();
    } catch (failure) {
      store.setError(errorText(failure));
      throw failure;
    }
  };
  const togglePause = (cell: Cell) =>
    void scheduleAction(() => subscriptionsApi.update(cell.external_id ?? "", { enabled: cellFields(cell).enabled === false }));
  const triggerSchedule = (cell: Cell) => {
    pulse(cell.id);
    void scheduleAction(() => subscriptionsApi.trigger(cell.external_id ?? ""));
  };
  const deleteSchedule = async (cell: Cell) => {
    if (!window.confirm(deleteScheduleQuestion(cell.name))) return;
    if (editingSchedule?.jobId === cell.external_id) setEditingSchedule(null);
    if (runsCellId === cell.id) setRunsCellId(null);
    try {
      await subscriptionsApi.remove(cell.external_id ?? "");
      await store.refetch();
    } catch (failure) {
      store.setError(errorText(failure));
      await store.refetch({ keepError: true });
    }
  };
  const editSchedule = (cell: Cell) => setEditingSchedule(scheduleBeingEdited(cell));

  return {
    schedules,
    pulsing,
    editingSchedule,
    editSchedule,
    stopEditing: () => setEditingSchedule(null),
    runsCell,
    showRuns: (cell: Cell | null) => setRunsCellId(cell?.id ?? null),
    saveSchedule,
    togglePause,
    triggerSchedule,
    deleteSchedule,
  };
}
