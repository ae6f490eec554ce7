import { describe, expect, it } from "vitest";
import { conversationState, historyDockOpen, initialRightColumn, jobSheetHidden, rightColumnStep, type RightColumn, type RightColumnAction } from "./rightColumn";

const run = (start: RightColumn, job: string | null, ...actions: RightColumnAction[]) => {
  let state = start;
  let address = job;
  for (const action of actions) {
    const step = rightColumnStep(state, action, address);
    state = step.state;
    if (step.job !== undefined) address = step.job;
  }
  return { state, job: address };
};

describe("the right column", () => {
  const empty = initialRightColumn(null);
  const anchors = [{ asset_id: "a", name: "A" }];

  it("starts on the job when the page opens with a pending job", () => {
    expect(initialRightColumn({ message: "hi", file_urls: [] }).mode).toBe("job");
    expect(empty.mode).toBe("history");
  });

  it("a new job clears the open job and starts blank with the open cell's anchors", () => {
    const { state, job } = run(empty, "job_1", { type: "newJob", anchors });
    expect(job).toBeNull();
    expect(state).toMatchObject({ mode: "job", pending: { message: "", file_urls: [], anchors } });
  });

  it("a new job while a blank one is open and no job is open changes nothing", () => {
    const first = run(empty, null, { type: "newJob" });
    const again = rightColumnStep(first.state, { type: "newJob", anchors }, null);
    expect(again.job).toBeUndefined();
    expect(again.state.pending).toBe(first.state.pending);
  });

  it("showing the conversation starts a job only when none exists", () => {
    expect(run(empty, null, { type: "showConversation" }).state.pending).toEqual({ message: "", file_urls: [] });
    const withJob = rightColumnStep(empty, { type: "showConversation" }, "job_1");
    expect(withJob).toEqual({ state: { ...empty, mode: "job" } });
  });

  it("the history takes the column over the job, and its job tab gives it back", () => {
    const opened = run(empty, "job_1", { type: "openJob", jobId: "job_1" }, { type: "openHistory", cell: { id: "c", name: "Brief" } });
    expect(opened.state).toMatchObject({ mode: "history", historyOpen: true, historyCell: { id: "c", name: "Brief" } });
    expect(jobSheetHidden(opened.state, false)).toBe(true);
    expect(historyDockOpen(opened.state, false)).toBe(true);
    expect(conversationState(opened.state, opened.job, [])).toEqual({ shown: false, hasJob: true, selected: 0 });

    const back = run(opened.state, opened.job, { type: "showJobTab" });
    expect(jobSheetHidden(back.state, false)).toBe(false);
    expect(conversationState(back.state, back.job, [{ asset_id: "c", anchor: "row[1]" }, { asset_id: "c" }])).toEqual({ shown: true, hasJob: true, selected: 1 });
  });

  it("a docked add-cells sheet hides both the job and the history", () => {
    const opened = run(empty, "job_1", { type: "openHistory", cell: null });
    expect(historyDockOpen(opened.state, true)).toBe(false);
    expect(jobSheetHidden(run(empty, "job_1", { type: "showJobTab" }).state, true)).toBe(true);
  });

  it("a created job replaces the pending one and is marked as just created until the job changes again", () => {
    const sent = run(empty, null, { type: "send", pending: { message: "Draft it", file_urls: [] } });
    const created = run(sent.state, sent.job, { type: "jobCreated", jobId: "job_9" });
    expect(created.job).toBe("job_9");
    expect(created.state).toMatchObject({ pending: null, justCreated: true });
    expect(run(created.state, created.job, { type: "jobChanged" }).state.justCreated).toBe(false);
  });

  it("closing the job clears the address and the pending job", () => {
    const closed = run(empty, "job_1", { type: "send", pending: { message: "x", file_urls: [] } }, { type: "closeJob" });
    expect(closed).toMatchObject({ job: null, state: { pending: null } });
  });
});
