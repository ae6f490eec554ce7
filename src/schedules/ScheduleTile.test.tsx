import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Cell } from "../lib/types";
import { ScheduleTile } from "./ScheduleTile";

const NOW = Date.parse("2026-06-15T12:00:00Z");

function cell(fields: Record<string, unknown>, extra: Partial<Cell> = {}): Cell {
  return { id: "ast_schedule_j1", type: "tovrel/schedule", name: "Standup", external_id: "sub_1", fields, ...extra };
}

const noop = () => {};
const handlers = { onEdit: noop, onViewRuns: noop, onTogglePause: noop, onTrigger: noop, onDelete: noop };
const line = () => document.querySelector(".schedule-tile-line")?.textContent;

afterEach(() => vi.useRealTimers());

describe("ScheduleTile", () => {
  it("tells the summary, countdown, runs and failures, and the last error's first line", () => {
    vi.useFakeTimers({ now: NOW });
    const fields = {
      schedule_summary: "Every day at 09:30",
      next_run_at: new Date(NOW + 3 * 3600_000).toISOString(),
      stats: { total_runs: 4, fail_count: 1 },
      last_run_status: "failed",
      last_error: "Mail server down\nretrying later",
      current_status: "failing",
    };
    render(<ScheduleTile asset={cell(fields, { color: "#0EA5E9" })} {...handlers} />);
    expect(line()).toBe("Every day at 09:30 · in 3h 0m · 4 runs · 1 failed");
    const error = screen.getByText("✕ Mail server down");
    expect(error).toHaveAttribute("title", "Mail server down\nretrying later");
    expect(document.querySelector(".schedule-tile-dot")).toHaveStyle({ background: "#EF4444" });
    expect(document.querySelector<HTMLElement>(".schedule-tile")!.style.getPropertyValue("--tile-tint")).toBe("#0EA5E9");
  });

  it.each([
    ["paused, no reason: no countdown, no error, grey dot", { enabled: false, last_run_status: "failed", current_status: "healthy" }, "Scheduled", "var(--text-muted, #8b949e)"],
    ["paused by the service: its status colour", { enabled: false, disabled_reason: "quota", current_status: "degraded" }, "Scheduled", "#F59E0B"],
    ["no failures counted without runs", { stats: { total_runs: 0, fail_count: 2 }, current_status: "healthy", next_run_at: null }, "Scheduled", "#10B981"],
  ])("%s", (_name, fields, text, dot) => {
    render(<ScheduleTile asset={cell({ next_run_at: new Date(Date.now() + 60_000).toISOString(), ...fields })} {...handlers} />);
    expect(line()).toBe(text);
    expect(screen.queryByText(/✕/)).toBeNull();
    expect(document.querySelector(".schedule-tile-dot")).toHaveStyle({ background: dot });
  });

  it("a colour that is not hex falls back to the default tint", () => {
    render(<ScheduleTile asset={cell({}, { color: "red;background:url(x)" })} {...handlers} />);
    expect(document.querySelector<HTMLElement>(".schedule-tile")!.style.getPropertyValue("--tile-tint")).toBe("#8B5CF6");
  });

  it.each([
    [120, 1000, "in 119s"],
    [180, 60_000, "in 2m"],
  ])("a next run %s s away is counted down every %s ms", async (seconds, cadence, after) => {
    vi.useFakeTimers({ now: NOW });
    render(<ScheduleTile asset={cell({ next_run_at: new Date(NOW + seconds * 1000).toISOString() })} {...handlers} />);
    const countdown = () => document.querySelector(".schedule-tile-countdown")?.textContent;
    const before = countdown();
    await act(() => vi.advanceTimersByTime(cadence - 1));
    expect(countdown()).toBe(before);
    await act(() => vi.advanceTimersByTime(1));
    expect(countdown()).toBe(after);
  });

  it("its menu calls each action once and closes; an outside press closes it", async () => {
    const calls: string[] = [];
    const record = (name: string) => () => calls.push(name);
    render(
      <ScheduleTile
        asset={cell({ enabled: false })}
        onEdit={record("edit")}
        onViewRuns={record("runs")}
        onTogglePause={record("pause")}
        onTrigger={record("trigger")}
        onDelete={record("delete")}
        pulsing
      />,
    );
    expect(document.querySelector(".schedule-tile")).toHaveClass("paused", "pulse");
    await userEvent.click(screen.getByTitle("Edit schedule"));
    for (const item of ["View Runs", "Run Now", "Resume", "Delete"]) {
      await userEvent.click(screen.getByRole("button", { name: "Schedule actions" }));
      await userEvent.click(screen.getByRole("menuitem", { name: item }));
      expect(screen.queryByRole("menu")).toBeNull();
    }
    expect(calls).toEqual(["edit", "runs", "trigger", "pause", "delete"]);
    await userEvent.click(screen.getByRole("button", { name: "Schedule actions" }));
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
