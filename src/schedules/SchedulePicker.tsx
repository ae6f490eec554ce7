import { useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../lib/apiFetch";
import {
  DEFAULT_DRAFT,
  draftFromSchedule,
  scheduleFromDraft,
  scheduleLabel,
  type Schedule,
  type ScheduleDraft,
  type SchedulePreset,
} from "./schedule";
import { runWhen } from "./time";
import { usePopoverEdge } from "./usePopoverEdge";

export type SchedulePreview = { runs: unknown[]; summary?: unknown };

export type SchedulePickerProps = {
  value?: Schedule | null;
  onChange: (schedule: Schedule | null) => void;
  onClose: () => void;
  onPreview?: (schedule: Schedule) => Promise<SchedulePreview>;
};

type Choice = SchedulePreset | "now";

const PRESETS: [Choice, string][] = [
  ["now", "Now"],
  ["interval", "Interval"],
  ["daily", "Every day"],
  ["weekly", "Every week"],
  ["monthly", "Every month"],
  ["custom", "Custom cron"],
];

const INTERVALS: [number, string][] = [
  [60, "1 minute"],
  [120, "2 minutes"],
  [300, "5 minutes"],
  [600, "10 minutes"],
  [900, "15 minutes"],
  [1800, "30 minutes"],
  [3600, "1 hour"],
  [7200, "2 hours"],
  [14400, "4 hours"],
];

const WEEKDAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const PREVIEW_DELAY_MS = 350;

const two = (n: number) => String(n).padStart(2, "0");

/** The interval choices, with the draft's own interval added (by its long label) when it is not one of them. */
export function intervalChoices(seconds: number): [number, string][] {
  if (INTERVALS.some(([value]) => value === seconds)) return INTERVALS;
  return [...INTERVALS, [seconds, scheduleLabel({ interval_seconds: seconds })] as [number, string]].sort((a, b) => a[0] - b[0]);
}

function runTimes(runs: unknown[]): Date[] {
  return runs
    .map((run) => (typeof run === "string" || typeof run === "number" ? new Date(run) : null))
    .filter((date): date is Date => date !== null && !Number.isNaN(date.getTime()));
}

export function SchedulePicker({ value, onChange, onClose, onPreview }: SchedulePickerProps) {
  const [preset, setPreset] = useState<Choice>(() => (value ? draftFromSchedule(value).preset : "now"));
  const [draft, setDraft] = useState<ScheduleDraft>(() => (value ? draftFromSchedule(value) : DEFAULT_DRAFT));
  const [runs, setRuns] = useState<Date[]>([]);
  const [summary, setSummary] = useState<string | null>(null);
  const [previewError, setPreviewError] = useState<string | null>(null);
  const { ref, style } = usePopoverEdge<HTMLDivElement>(true);

  const current = useMemo(() => (preset === "now" ? null : scheduleFromDraft({ ...draft, preset })), [draft, preset]);
  const key = current ? (current.cron ?? `every ${current.interval_seconds}`) : null;
  const preview = useRef(onPreview);
  preview.current = onPreview;

  useEffect(() => {
    if (!current) {
      setRuns([]);
      setSummary(null);
      setPreviewError(null);
      return;
    }
    const ask = preview.current;
    if (!ask) return;
    let current_ = true;
    const only: Schedule = current.cron !== undefined ? { cron: current.cron } : { interval_seconds: current.interval_seconds };
    const timer = setTimeout(() => {
      ask(only).then(
        (answer) => {
          if (!current_) return;
          setRuns(runTimes(answer.runs));
          setSummary(typeof answer.summary === "string" ? answer.summary : null);
          setPreviewError(null);
        },
        (failure: unknown) => {
          if (!current_) return;
          setRuns([]);
          setSummary(null);
          setPreviewError(errorText(failure));
        },
      );
    }, PREVIEW_DELAY_MS);
    return () => {
      current_ = false;
      clearTimeout(timer);
    };
    // The preview follows the schedule's text, not the object that carries it.
  }, [key]); // eslint-disable-line react-hooks/exhaustive-deps

  const change = (patch: Partial<ScheduleDraft>) => setDraft((before) => ({ ...before, ...patch }));

  const done = () => {
    if (!current) onChange(null);
    else {
      const { cron: _cron, interval_seconds: _interval, ...rest } = value ?? {};
      onChange({ ...rest, ...current });
    }
    onClose();
  };

  const onTime = (text: string) => {
    const [hour, minute] = text.split(":");
    if (!/^\d+$/.test(hour ?? "") || !/^\d+$/.test(minute ?? "")) return;
    change({ hour: Number(hour), minute: Number(minute) });
  };

  return (
    <div ref={ref} className="schedule-picker" style={style} role="dialog" aria-label="Schedule" onMouseDown={(event) => event.stopPropagation()}>
      <div className="schedule-presets">
        {PRESETS.map(([id, label]) => (
          <button key={id} type="button" className={`schedule-preset${preset === id ? " active" : ""}`} aria-pressed={preset === id} onClick={() => setPreset(id)}>
            {label}
          </button>
        ))}
      </div>
      {preset === "interval" ? (
        <label className="schedule-field">
          Every
          <select value={draft.intervalSeconds} onChange={(event) => change({ intervalSeconds: Number(event.target.value) })}>
            {intervalChoices(draft.intervalSeconds).map(([seconds, label]) => (
              <option key={seconds} value={seconds}>
                {label}
              </option>
            ))}
          </select>
        </label>
      ) : null}
      {preset === "daily" || preset === "weekly" || preset === "monthly" ? (
        <div className="schedule-fields">
          {preset === "weekly" ? (
            <label className="schedule-field">
              Day
              <select value={draft.weekday} onChange={(event) => change({ weekday: Number(event.target.value) })}>
                {WEEKDAYS.map((name, index) => (
                  <option key={name} value={index}>
                    {name}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {preset === "monthly" ? (
            <label className="schedule-field">
              Day of month
              <select value={draft.dayOfMonth} onChange={(event) => change({ dayOfMonth: Number(event.target.value) })}>
                {Array.from({ length: 28 }, (_, i) => i + 1).map((day) => (
                  <option key={day} value={day}>
                    {day}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          <label className="schedule-field">
            Time
            <input type="time" value={`${two(draft.hour)}:${two(draft.minute)}`} onChange={(event) => onTime(event.target.value)} />
          </label>
        </div>
      ) : null}
      {preset === "custom" ? (
        <label className="schedule-field schedule-custom">
          <input
            type="text"
            aria-label="Cron expression"
            spellCheck={false}
            placeholder="0 9 * * 1-5"
            value={draft.customCron}
            onChange={(event) => change({ customCron: event.target.value })}
          />
          <span className="schedule-hint">minute hour day month weekday</span>
        </label>
      ) : null}
      {current ? (
        <div className="schedule-preview">
          <div className="schedule-preview-title">Next runs</div>
          {previewError ? (
            <div className="schedule-preview-error" role="alert">
              {previewError}
            </div>
          ) : runs.length === 0 ? (
            <div className="schedule-preview-row first">{summary ?? scheduleLabel(current)}</div>
          ) : (
            runs.slice(0, 3).map((run, index) => (
              <div key={run.toISOString()} className={`schedule-preview-row${index === 0 ? " first" : ""}`}>
                <span className="schedule-preview-when">{runWhen(run)}</span>
                <span className="schedule-preview-at">
                  {run.toLocaleString(undefined, { weekday: "short", month: "short", day: "numeric", hour: "numeric", minute: "2-digit" })}
                </span>
              </div>
            ))
          )}
        </div>
      ) : null}
      <div className="schedule-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" onClick={done}>
          Done
        </button>
      </div>
    </div>
  );
}
