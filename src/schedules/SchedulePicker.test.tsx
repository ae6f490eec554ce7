import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { SchedulePicker } from "./SchedulePicker";
import type { Schedule } from "./schedule";

type Pending = { schedule: Schedule; resolve: (answer: { runs: unknown[]; summary?: unknown }) => void; reject: (error: Error) => void };

function previews() {
  const asked: Pending[] = [];
  const onPreview = (schedule: Schedule) =>
    new Promise<{ runs: unknown[]; summary?: unknown }>((resolve, reject) => asked.push({ schedule, resolve, reject }));
  return { asked, onPreview };
}

const settle = () => act(() => Promise.resolve());

afterEach(() => vi.useRealTimers());

describe("SchedulePicker", () => {
  it("edits the time of a stored daily schedule and keeps its zone, anchors and run_as", () => {
    const onChange = vi.fn();
    const onClose = vi.fn();
    render(<SchedulePicker value={{ cron: "TZ=Europe/Berlin 0 9 * * *", anchors: [{ asset_id: "a" }], run_as: "u1", enabled: true }} onChange={onChange} onClose={onClose} />);
    expect(screen.getByRole("button", { name: "Every day" })).toHaveClass("active");
    fireEvent.change(screen.getByLabelText("Time"), { target: { value: "09:30" } });
    fireEvent.change(screen.getByLabelText("Time"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onChange).toHaveBeenCalledWith({ cron: "TZ=Europe/Berlin 30 9 * * *", anchors: [{ asset_id: "a" }], run_as: "u1", enabled: true });
    expect(onClose).toHaveBeenCalled();
  });

  it("keeps a weekday range it cannot show as a preset: it opens as Custom cron and Done gives it back", () => {
    const onChange = vi.fn();
    render(<SchedulePicker value={{ cron: "0 9 * * 1-5" }} onChange={onChange} onClose={() => {}} />);
    expect(screen.getByRole("button", { name: "Custom cron" })).toHaveClass("active");
    expect(screen.getByLabelText("Cron expression")).toHaveValue("0 9 * * 1-5");
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onChange).toHaveBeenCalledWith({ cron: "0 9 * * 1-5" });
  });

  it("switching an interval schedule to an interval of its own keeps only interval_seconds", () => {
    const onChange = vi.fn();
    render(<SchedulePicker value={{ interval_seconds: 2700 }} onChange={onChange} onClose={() => {}} />);
    const options = [...screen.getByLabelText("Every").querySelectorAll("option")].map((option) => option.textContent);
    expect(options.slice(5, 8)).toEqual(["30 minutes", "Every 45 min", "1 hour"]);
    fireEvent.change(screen.getByLabelText("Every"), { target: { value: "900" } });
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onChange).toHaveBeenCalledWith({ interval_seconds: 900 });
  });

  it("Now then Done clears the schedule", () => {
    const onChange = vi.fn();
    render(<SchedulePicker value={{ cron: "0 9 * * *" }} onChange={onChange} onClose={() => {}} />);
    fireEvent.click(screen.getByRole("button", { name: "Now" }));
    expect(screen.queryByText("Next runs")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(onChange).toHaveBeenCalledWith(null);
  });

  it("asks for one preview 350 ms after the last keystroke, with the expression alone", async () => {
    vi.useFakeTimers();
    const { asked, onPreview } = previews();
    render(<SchedulePicker value={{ cron: "0 9 * * *", run_as: "u1" }} onChange={() => {}} onClose={() => {}} onPreview={onPreview} />);
    fireEvent.click(screen.getByRole("button", { name: "Custom cron" }));
    for (const text of ["0 9 * * 1", "0 9 * * 1-", "0 9 * * 1-5"]) {
      fireEvent.change(screen.getByLabelText("Cron expression"), { target: { value: text } });
      await act(() => vi.advanceTimersByTime(200));
    }
    expect(asked).toHaveLength(0);
    await act(() => vi.advanceTimersByTime(150));
    expect(asked.map((p) => p.schedule)).toEqual([{ cron: "0 9 * * 1-5" }]);
  });

  it("shows the first three runs, drops an answer overtaken by a change, and shows a refusal", async () => {
    vi.useFakeTimers();
    const { asked, onPreview } = previews();
    render(<SchedulePicker value={{ interval_seconds: 3600 }} onChange={() => {}} onClose={() => {}} onPreview={onPreview} />);
    await act(() => vi.advanceTimersByTime(350));
    fireEvent.change(screen.getByLabelText("Every"), { target: { value: "7200" } });
    await act(() => vi.advanceTimersByTime(350));
    const now = Date.now();
    const at = (hours: number) => new Date(now + hours * 3600_000).toISOString();
    asked[1].resolve({ runs: [at(2), at(4), at(6), at(8)], summary: "Every 2 h" });
    await settle();
    asked[0].resolve({ runs: [at(1)], summary: "Every 1 h" });
    await settle();
    const rows = document.querySelectorAll(".schedule-preview-row");
    expect(rows).toHaveLength(3);
    expect(rows[0]).toHaveClass("first");
    expect(rows[0].querySelector(".schedule-preview-when")?.textContent).toBe(new Intl.RelativeTimeFormat(undefined, { numeric: "auto" }).format(2, "hour"));

    fireEvent.click(screen.getByRole("button", { name: "Custom cron" }));
    fireEvent.change(screen.getByLabelText("Cron expression"), { target: { value: "61 9 * * *" } });
    await act(() => vi.advanceTimersByTime(350));
    asked[2].reject(new Error(JSON.stringify({ error: "Invalid cron expression: Invalid value for minute: 61" })));
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("Invalid cron expression: Invalid value for minute: 61");
  });

  it("without runs it shows the service's summary, else the long label", () => {
    render(<SchedulePicker value={{ cron: "30 14 * * 6,0" }} onChange={() => {}} onClose={() => {}} />);
    expect(document.querySelector(".schedule-preview-row")?.textContent).toBe("Weekends at 2:30 PM");
  });

  it("a press inside does not reach the page behind it", () => {
    const outside = vi.fn();
    document.addEventListener("mousedown", outside);
    render(<SchedulePicker onChange={() => {}} onClose={() => {}} />);
    fireEvent.mouseDown(screen.getByRole("button", { name: "Every week" }));
    document.removeEventListener("mousedown", outside);
    expect(outside).not.toHaveBeenCalled();
  });
});
