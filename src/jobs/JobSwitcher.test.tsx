import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { allJobsLabel, JobSwitcher, renamedTitle, switcherJobName, type JobSwitcherProps } from "./JobSwitcher";

describe("switcher names and labels", () => {
  it.each([
    [{ title: "  Draft  ", prompt: "ask" }, "Draft"],
    [{ title: " ", prompt: " Summarise " }, "Summarise"],
    [{ title: null, prompt: null }, "Untitled job"],
  ])("%o is named %s", (job, name) => {
    expect(switcherJobName(job)).toBe(name);
  });

  it.each([
    ["  New name ", "Old", "New name"],
    ["Old", "Old", null],
    [" Old  ", "Old", null],
    ["   ", "Old", null],
  ])("renaming %j from %j commits %j", (text, title, result) => {
    expect(renamedTitle(text, title)).toBe(result);
  });

  it.each([
    [0, "All jobs"],
    [undefined, "All jobs"],
    [7, "All 7 jobs"],
  ])("the all-jobs row for %s", (count, label) => {
    expect(allJobsLabel(count)).toBe(label);
  });
});

const jobs = [
  { id: "job_a", title: "Shown job", status: "completed" },
  { id: "job_b", title: "", prompt: "Second ask", status: "running", updated_at: new Date(Date.now() - 5 * 60_000).toISOString() },
  { id: "job_c", title: "Nightly digest", status: "completed", schedule: { cron: "0 9 * * *" } },
];

function setup(overrides: Partial<JobSwitcherProps> = {}) {
  const props: JobSwitcherProps = {
    open: true,
    jobs,
    sceneName: "Launch plan",
    current: { id: "job_a", title: "Shown job", status: "done" },
    allCount: 4,
    onPick: vi.fn(),
    onShowAll: vi.fn(),
    onRename: vi.fn(),
    onClose: vi.fn(),
    ...overrides,
  };
  render(<JobSwitcher {...props} />);
  return props;
}

describe("JobSwitcher", () => {
  it("lists the shown job first, then the others without schedules, then all jobs", () => {
    const props = setup();
    expect(screen.getByText("Jobs in Launch plan")).toBeInTheDocument();
    const rows = [...document.querySelectorAll(".job-switcher-row")];
    expect(rows.map((row) => row.querySelector(".job-switcher-name")?.textContent ?? row.textContent)).toEqual(["Shown job", "Second ask", "All 4 jobs"]);
    expect(rows.map((row) => (row as HTMLElement).style.getPropertyValue("--row"))).toEqual(["0", "1", "2"]);
    expect(screen.getByRole("menuitemradio", { name: /Second ask/ })).toHaveTextContent("5m");
    fireEvent.click(screen.getByRole("menuitemradio", { name: /Second ask/ }));
    expect(props.onPick).toHaveBeenCalledWith("job_b");
    fireEvent.click(screen.getByRole("menuitem", { name: "All 4 jobs" }));
    expect(props.onShowAll).toHaveBeenCalledOnce();
  });

  it("draws nothing while closed", () => {
    setup({ open: false });
    expect(document.querySelector(".job-switcher")).toBeNull();
  });

  it("without a scene name the heading is plain, and without a job there is nothing to rename", () => {
    setup({ sceneName: "", current: null, onShowAll: undefined });
    expect(screen.getByText("Jobs")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Rename" })).toBeNull();
    expect(screen.getAllByRole("menuitemradio")).toHaveLength(2);
    expect(screen.queryByRole("menuitem")).toBeNull();
  });

  it("renames with Enter once, even when the field is then left", () => {
    const props = setup();
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    const field = screen.getByRole<HTMLInputElement>("textbox", { name: "Job name" });
    expect(field).toHaveValue("Shown job");
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, "Shown job".length]);
    fireEvent.change(field, { target: { value: "  Better name " } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    expect(props.onRename).toHaveBeenCalledTimes(1);
    expect(props.onRename).toHaveBeenCalledWith("Better name");
    expect(screen.queryByRole("textbox", { name: "Job name" })).toBeNull();
  });

  it("Escape cancels a rename without closing the switcher; the next Escape closes it", () => {
    const props = setup();
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Job name" }), { target: { value: "Thrown away" } });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("textbox", { name: "Job name" })).toBeNull();
    expect(props.onRename).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(props.onClose).toHaveBeenCalledOnce();
  });

  it("leaving the field with the same title renames nothing", () => {
    const props = setup();
    fireEvent.click(screen.getByRole("button", { name: "Rename" }));
    fireEvent.blur(screen.getByRole("textbox", { name: "Job name" }));
    expect(props.onRename).not.toHaveBeenCalled();
  });
});
