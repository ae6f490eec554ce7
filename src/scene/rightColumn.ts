// The right column of the scene page: the open job (or a job about to start) and the history
// dock, which share one place on screen. The open job itself lives in the address (`job`); each
// step answers the new state and, when the step moves the address, the job to put there.
import type { PendingJob } from "../lib/jobStatus";
import type { Anchor } from "./sceneModel";

export type PendingSceneJob = PendingJob;

export type RightColumn = {
  mode: "job" | "history";
  historyOpen: boolean;
  historyCell: { id: string; name: string } | null;
  pending: PendingSceneJob | null;
  justCreated: boolean;
};

export type RightColumnAction =
  | { type: "openJob"; jobId: string }
  | { type: "newJob"; anchors?: Anchor[] }
  | { type: "showConversation"; anchors?: Anchor[] }
  | { type: "openHistory"; cell: { id: string; name: string } | null }
  | { type: "showJobTab" }
  | { type: "closeHistory" }
  | { type: "jobCreated"; jobId: string }
  | { type: "closeJob" }
  | { type: "send"; pending: PendingSceneJob }
  | { type: "jobChanged" };

export type RightColumnStep = { state: RightColumn; job?: string | null };

export function initialRightColumn(pending: PendingSceneJob | null): RightColumn {
  return { mode: pending ? "job" : "history", historyOpen: false, historyCell: null, pending, justCreated: false };
}

export function rightColumnStep(state: RightColumn, action: RightColumnAction, job: string | null): RightColumnStep {
  switch (action.type) {
    case "openJob":
      return { state: { ...state, mode: "job" }, job: action.jobId };
    case "newJob": {
      const next = { ...state, mode: "job" as const };
      if (state.pending && state.pending.message === "" && !job) return { state: next };
      const pending: PendingSceneJob = { message: "", file_urls: [] };
      if (action.anchors) pending.anchors = action.anchors;
      return { state: { ...next, pending }, job: null };
    }
    case "showConversation":
      if (job || state.pending) return { state: { ...state, mode: "job" } };
      return rightColumnStep(state, { type: "newJob", anchors: action.anchors }, job);
    case "openHistory":
      return { state: { ...state, historyCell: action.cell, historyOpen: true, mode: "history" } };
    case "showJobTab":
      return { state: { ...state, mode: "job" } };
    case "closeHistory":
      return { state: { ...state, historyOpen: false } };
    case "jobCreated":
      return { state: { ...state, justCreated: true, pending: null }, job: action.jobId };
    case "closeJob":
      return { state: { ...state, pending: null }, job: null };
    case "send":
      return { state: { ...state, pending: action.pending } };
    case "jobChanged":
      return state.justCreated ? { state: { ...state, justCreated: false } } : { state };
  }
}

export const jobExists = (state: RightColumn, job: string | null): boolean => !!job || !!state.pending;

/** What the cell sheet is told about the conversation beside it. */
export function conversationState(state: RightColumn, job: string | null, focus: readonly Anchor[]) {
  const hasJob = jobExists(state, job);
  return {
    shown: hasJob && !(state.mode === "history" && state.historyOpen),
    hasJob,
    selected: focus.filter((entry) => entry.anchor).length,
  };
}

export const jobSheetHidden = (state: RightColumn, addDockedOpen: boolean): boolean =>
  (state.mode === "history" && state.historyOpen) || addDockedOpen;

export const historyDockOpen = (state: RightColumn, addDockedOpen: boolean): boolean =>
  state.historyOpen && state.mode === "history" && !addDockedOpen;
