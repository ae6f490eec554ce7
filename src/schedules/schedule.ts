import type { Schedule } from "../lib/records";

export type { Schedule } from "../lib/records";

export type SchedulePreset = "interval" | "daily" | "weekly" | "monthly" | "custom";

export type ScheduleDraft = {
  preset: SchedulePreset;
  intervalSeconds: number;
  hour: number;
  minute: number;
  weekday: number;
  dayOfMonth: number;
  customCron: string;
  timezone?: string;
};

export const DEFAULT_DRAFT: ScheduleDraft = {
  preset: "daily",
  intervalSeconds: 3600,
  hour: 9,
  minute: 0,
  weekday: 1,
  dayOfMonth: 1,
  customCron: "0 9 * * *",
};

export const SHORT_WEEKDAYS = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];

/** The time zone this browser resolves to, for schedules made without a stored zone. */
export function browserTimeZone(): string {
  return Intl.DateTimeFormat().resolvedOptions().timeZone;
}

/** Splits a leading "TZ=<zone> " off an expression: the zone (or none) and the rest, trimmed. */
export function splitTimeZone(cron: string): { timezone?: string; expression: string } {
  const match = /^\s*TZ=(\S+)\s+(\S[\s\S]*)$/.exec(cron);
  return match ? { timezone: match[1], expression: match[2].trim() } : { expression: cron.trim() };
}

export function scheduleFromDraft(draft: ScheduleDraft, fallbackZone: string = browserTimeZone()): Schedule {
  const prefix = `TZ=${draft.timezone || fallbackZone} `;
  const at = `${draft.minute} ${draft.hour}`;
  switch (draft.preset) {
    case "interval":
      return { interval_seconds: draft.intervalSeconds };
    case "daily":
      return { cron: `${prefix}${at} * * *` };
    case "weekly":
      return { cron: `${prefix}${at} * * ${draft.weekday}` };
    case "monthly":
      return { cron: `${prefix}${at} ${draft.dayOfMonth} * *` };
    case "custom":
      return { cron: draft.timezone && !draft.customCron.trim().startsWith("TZ=") ? prefix + draft.customCron : draft.customCron };
  }
}

const WHOLE = /^\d+$/;

/** A field that one of the presets' choices can show: a whole number within its range. */
function choice(field: string, min: number, max: number): number | null {
  if (!WHOLE.test(field)) return null;
  const value = Number(field);
  return value >= min && value <= max ? value : null;
}

/**
 * Opens a schedule in the picker. A stored expression that no preset can hold exactly (a range or
 * list of weekdays, a set month, an hour step beside a day) opens as the custom expression, so that
 * Done gives back the same schedule rather than a different one.
 */
export function draftFromSchedule(schedule: Schedule): ScheduleDraft {
  const draft: ScheduleDraft = { ...DEFAULT_DRAFT };
  if (typeof schedule.interval_seconds === "number" && schedule.interval_seconds !== 0) {
    return { ...draft, preset: "interval", intervalSeconds: schedule.interval_seconds };
  }
  if (typeof schedule.cron !== "string") return draft;
  const { timezone, expression } = splitTimeZone(schedule.cron);
  if (timezone) draft.timezone = timezone;
  draft.customCron = expression;
  const custom = { ...draft, preset: "custom" as const };
  const fields = expression.split(/\s+/);
  if (fields.length !== 5) return custom;
  const [m, h, dom, month, dow] = fields;
  const minute = choice(m, 0, 59);
  const hour = choice(h, 0, 23);
  if (minute === null || hour === null || month !== "*") return custom;
  const timed = { ...draft, minute, hour };
  if (dow !== "*") {
    const weekday = choice(dow, 0, 6);
    return weekday === null || dom !== "*" ? custom : { ...timed, preset: "weekly", weekday };
  }
  if (dom !== "*") {
    const dayOfMonth = choice(dom, 1, 28);
    return dayOfMonth === null ? custom : { ...timed, preset: "monthly", dayOfMonth };
  }
  return { ...timed, preset: "daily" };
}

const plural = (n: number, unit: string) => `${n} ${unit}${n === 1 ? "" : "s"}`;

function intervalLabel(seconds: number): string {
  if (seconds < 3600) return `Every ${Math.round(seconds / 60)} min`;
  if (seconds < 86_400) return `Every ${plural(Math.round(seconds / 3600), "hour")}`;
  return `Every ${plural(Math.round(seconds / 86_400), "day")}`;
}

const hasInterval = (schedule: Schedule): schedule is Schedule & { interval_seconds: number } =>
  typeof schedule.interval_seconds === "number" && schedule.interval_seconds > 0;

/** The expression's five fields without any zone prefix, or null when it is not five fields. */
function cronFields(cron: string): string[] | null {
  const fields = splitTimeZone(cron).expression.split(/\s+/);
  return fields.length === 5 ? fields : null;
}

const NUMBER = /^\d+(\.\d+)?$/;

function timeText(hourField: string, minuteField: string): string {
  if (!WHOLE.test(hourField)) return `${hourField}:${minuteField}`;
  const hour = Number(hourField);
  const clock = hour % 12 === 0 ? 12 : hour % 12;
  const minute = Number(minuteField);
  const suffix = hour < 12 ? "AM" : "PM";
  return minute === 0 ? `${clock} ${suffix}` : `${clock}:${String(minute).padStart(2, "0")} ${suffix}`;
}

function ordinal(day: number): string {
  if (day === 1 || day === 21 || day === 31) return `${day}st`;
  if (day === 2 || day === 22) return `${day}nd`;
  if (day === 3 || day === 23) return `${day}rd`;
  return `${day}th`;
}

const step = (field: string): number | null => {
  const match = /^\*\/(\d+)$/.exec(field);
  return match ? Number(match[1]) : null;
};

/** The long label: "Every 15 min", "Weekdays at 9 AM", "Monthly on the 21st at 8 AM", else the expression. */
export function scheduleLabel(schedule: Schedule): string {
  if (hasInterval(schedule)) return intervalLabel(schedule.interval_seconds);
  if (typeof schedule.cron !== "string") return "Scheduled";
  const fields = cronFields(schedule.cron);
  if (!fields) return schedule.cron;
  const [m, h, dom, month, dow] = fields;
  const expression = fields.join(" ");
  // The presets never set a month; a label that left it out would promise runs in every month.
  if (month !== "*") return expression;
  const minuteStep = step(m);
  if (minuteStep !== null && h === "*" && dom === "*" && dow === "*") return `Every ${minuteStep} min`;
  if (m === "0" && h === "*" && dom === "*" && dow === "*") return "Hourly";
  const hourStep = step(h);
  if (m === "0" && hourStep !== null && dom === "*" && dow === "*") return `Every ${plural(hourStep, "hour")}`;
  if (NUMBER.test(m) && NUMBER.test(h)) {
    const at = timeText(h, m);
    if (dom === "*" && dow === "*") return `Daily at ${at}`;
    if (dom === "*") {
      if (dow === "1-5") return `Weekdays at ${at}`;
      if (dow === "0,6" || dow === "6,0") return `Weekends at ${at}`;
      if (WHOLE.test(dow)) return `${SHORT_WEEKDAYS[Number(dow)] ?? dow} at ${at}`;
    }
    if (WHOLE.test(dom) && dow === "*") return `Monthly on the ${ordinal(Number(dom))} at ${at}`;
  }
  return expression;
}

/** The short label for the composer's schedule chip. */
export function scheduleShortLabel(schedule: Schedule): string {
  if (hasInterval(schedule)) {
    const s = schedule.interval_seconds;
    if (s < 3600) return `Every ${Math.round(s / 60)}m`;
    if (s < 86_400) return `Every ${Math.round(s / 3600)}h`;
    return `Every ${Math.round(s / 86_400)}d`;
  }
  if (typeof schedule.cron !== "string") return "Scheduled";
  const fields = cronFields(schedule.cron);
  if (!fields) return "Cron";
  const [, h, dom, month, dow] = fields;
  if (month !== "*") return "Cron";
  if (dow !== "*") return (WHOLE.test(dow) && SHORT_WEEKDAYS[Number(dow)]) || "Weekly";
  if (dom !== "*") return `Day ${dom}`;
  if (h !== "*") return "Daily";
  return "Cron";
}
