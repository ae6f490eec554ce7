import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { jobsNote, JobsSection, sessionsText } from "./JobsSection";
import { jobCountsShown, listedJobs } from "./sceneModel";

const counts = (open: number, done: number, blocked = 0, activity = 0) => ({ open, done, blocked, activity });

describe("the jobs section's note", () => {
  it.each([
    ["open and done", counts(2, 3), 0, [[2, "open"], [3, "done"]]],
    ["needing the user wins over open", counts(2, 0, 1), 0, [[1, "need you"]]],
    ["nothing done", counts(4, 0), 0, [[4, "open"]]],
  ] as const)("%s", (_name, shown, hidden, parts) => {
    expect(jobsNote([{ id: "j" }], shown, hidden, false)).toEqual({ kind: "counts", parts: parts.map(([count, text]) => ({ count, text })), privateHidden: hidden });
  });

  it("on the world page, the user's own private questions are said to be theirs", () => {
    const mine = [{ id: "a", layer_id: "private-me" }, { id: "b", layer_id: "private-me" }];
    expect(jobsNote(mine, counts(2, 0), 0, true)).toEqual({ kind: "yours" });
    expect(jobsNote([...mine, { id: "c" }], counts(3, 0), 0, true).kind).toBe("counts");
    expect(jobsNote(mine, counts(2, 0), 0, false).kind).toBe("counts");
  });

  it("words the sessions link", () => {
    expect(sessionsText(1)).toBe("1 session & system runs");
    expect(sessionsText(4)).toBe("4 sessions & system runs");
  });

  it("without counts from the service, counts the listed jobs and leaves scheduled ones out", async () => {
    const jobs = listedJobs([
      { id: "j1", title: "Draft", status: "running" },
      { id: "j2", title: "Sum up", status: "completed" },
      { id: "s1", title: "Digest", status: "pending", schedule: { cron: "0 9 * * 1" } },
    ]);
    const onShowAll = vi.fn();
    render(
      <JobsSection jobs={jobs} cells={[]} counts={jobCountsShown(undefined, jobs)} privateHidden={2} worldPage={false} onOpenJob={vi.fn()} onShowAll={onShowAll} onChanged={vi.fn()} />,
    );
    const label = screen.getByRole("button", { name: /^Jobs/ });
    expect(label).toHaveTextContent("Jobs 1 open · 1 done · 2 private");
    await userEvent.click(label);
    expect(onShowAll).toHaveBeenCalledWith("1");
    expect(screen.queryByText(/sessions/)).toBeNull();
  });
});
