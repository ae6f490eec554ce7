// The activity timeline: its records, the division into days and weeks, and the counts and
// texts the feed's sections show. Entries come from the service; every field is read defensively
// so one malformed entry cannot break the feed.

export type Lane = "news" | "automation" | "setup" | "quiet";
export type Via = "hand" | "view" | "job" | "mcp" | "schedule" | "data";
export type TimelinePerson = { id: string; name: string; avatar?: string };
export type EntryCell = { id: string; name: string; made?: boolean; from?: string | null; to?: string | null };
export type EntryJob = { id?: string; title?: string; prompt?: string; runs?: number; programs?: { title: string; runs: number }[] };
export type EntryScene = { id: string; name: string };
export type EntryDetail =
  | { kind: "text"; text: string }
  | { kind: "lines"; added: string[]; more?: number }
  | { kind?: undefined; rows: { label: string; from?: unknown; to?: unknown }[] };

export type TimelineEntry = {
  id: string;
  day: string;
  at: string;
  allDay?: boolean;
  lane: string;
  weight?: number;
  who: { personId: string | null; name: string; via: string };
  did?: string;
  times?: number;
  cells?: EntryCell[];
  job?: EntryJob | null;
  rows?: number;
  reads?: { id: string; name: string }[];
  services?: string[];
  credits?: number;
  scene?: EntryScene | null;
  detail?: EntryDetail | null;
  ripples?: { cell: { id: string; name: string }; now: string; runs?: number }[];
};

export type Timeline = {
  scope?: { kind?: string } | null;
  from: string;
  to: string;
  entries: TimelineEntry[];
  people: TimelinePerson[];
  quiet: { day: string; reruns: number }[];
  next?: string | null;
};

const DAY_MS = 86_400_000;

export const num = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
export const text = (value: unknown): string =>
  typeof value === "string" ? value : typeof value === "number" || typeof value === "boolean" ? String(value) : "";
export const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);
export const formatNumber = (n: number): string => n.toLocaleString();
export const plural = (n: number, one: string, many: string): string => `${formatNumber(n)} ${n === 1 ? one : many}`;

const noon = (day: string): number => Date.parse(`${day}T12:00:00Z`);
const dayText = (ms: number): string => new Date(ms).toISOString().slice(0, 10);

/** Whole days from `day` to `to`, both taken at 12:00 UTC so a change of clocks never shifts it. */
export const dayAge = (day: string, to: string): number => Math.round((noon(to) - noon(day)) / DAY_MS);

/** Monday-first index of a day's weekday: Monday 0 … Sunday 6. */
export const weekdayIndex = (day: string): number => (new Date(noon(day)).getUTCDay() + 6) % 7;

export const mondayOf = (day: string): string => dayText(noon(day) - weekdayIndex(day) * DAY_MS);

export const addDays = (day: string, days: number): string => dayText(noon(day) + days * DAY_MS);

/** A day written in the browser's language, read at 12:00 UTC in UTC. */
export function formatDay(day: string, parts: Intl.DateTimeFormatOptions): string {
  const ms = noon(day);
  return Number.isFinite(ms) ? new Date(ms).toLocaleDateString(undefined, { ...parts, timeZone: "UTC" }) : day;
}

export const firstName = (name: string): string => text(name).split(/[ _]/)[0];

export function joinNames(names: string[]): string {
  if (names.length <= 2) return names.join(" and ");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

const distinct = (values: string[]): string[] => [...new Set(values)];
export const jobRuns = (entry: TimelineEntry): number => (entry.job ? num(entry.job.runs) || 1 : 0);
export const byPerson = (entry: TimelineEntry): boolean => Boolean(entry.who?.personId);
export const isNews = (entry: TimelineEntry): boolean => entry.lane === "news";
export const viaOf = (entry: TimelineEntry): string => text(entry.who?.via);

export type DaySection = { day: string; age: number; entries: TimelineEntry[]; reruns: number };
export type WeekSection = { key: string; label: string; entries: TimelineEntry[] };

export function daysAndWeeks(timeline: Timeline): { days: DaySection[]; weeks: WeekSection[] } {
  const byDay = new Map<string, TimelineEntry[]>();
  for (const entry of list<TimelineEntry>(timeline.entries)) {
    if (!entry || typeof entry !== "object") continue;
    const day = text(entry.day);
    let bucket = byDay.get(day);
    if (!bucket) byDay.set(day, (bucket = []));
    bucket.push(entry);
  }
  const reruns = new Map<string, number>();
  for (const quiet of list<{ day: string; reruns: number }>(timeline.quiet)) {
    const day = text(quiet?.day);
    reruns.set(day, (reruns.get(day) ?? 0) + num(quiet?.reruns));
  }
  const allDays = [...new Set([...byDay.keys(), ...reruns.keys()])].sort().reverse();
  const days: DaySection[] = [];
  const weeks = new Map<string, WeekSection>();
  for (const day of allDays) {
    const age = dayAge(day, text(timeline.to));
    const entries = byDay.get(day) ?? [];
    if (age < 7) {
      days.push({ day, age, entries, reruns: reruns.get(day) ?? 0 });
      continue;
    }
    const key = mondayOf(day);
    let week = weeks.get(key);
    if (!week) {
      week = { key, label: `Week of ${formatDay(key, { day: "numeric", month: "long" })}`, entries: [] };
      weeks.set(key, week);
    }
    week.entries.push(...entries);
  }
  return { days, weeks: [...weeks.values()] };
}

export function dayHeading(day: DaySection): string {
  if (day.age === 0) return "Today";
  if (day.age === 1) return "Yesterday";
  return formatDay(day.day, { weekday: "long", day: "numeric", month: "long" });
}

export function daySummary(entries: TimelineEntry[]): string {
  const parts: string[] = [];
  const names = distinct(entries.filter((e) => isNews(e) && byPerson(e)).map((e) => firstName(text(e.who.name))));
  if (names.length > 0) parts.push(`${joinNames(names)} made changes`);
  const runs = entries.reduce((sum, e) => sum + jobRuns(e), 0);
  if (runs > 0) parts.push(plural(runs, "job run", "job runs"));
  const rows = entries.filter((e) => viaOf(e) === "data").reduce((sum, e) => sum + num(e.rows), 0);
  if (rows > 0) parts.push(`${formatNumber(rows)} rows came in`);
  return parts.join(" · ");
}

const newestFirst = (a: TimelineEntry, b: TimelineEntry): number => (text(b.at) > text(a.at) ? 1 : text(b.at) < text(a.at) ? -1 : 0);

/** The day's news entries: the weightiest up to the cap, newest first, and how many were cut. */
export function cappedNews(entries: TimelineEntry[], age: number, perDay: number): { shown: TimelineEntry[]; all: TimelineEntry[]; cut: number } {
  const news = entries.filter(isNews);
  const cap = age <= 1 ? perDay : Math.min(3, perDay);
  const shown = [...news].sort((a, b) => num(b.weight) - num(a.weight)).slice(0, cap).sort(newestFirst);
  return { shown, all: [...news].sort(newestFirst), cut: Math.max(0, news.length - shown.length) };
}

export function automationSummary(entries: TimelineEntry[]): string {
  const runs = entries.filter((e) => viaOf(e) === "schedule").reduce((sum, e) => sum + jobRuns(e), 0);
  const rows = entries.filter((e) => viaOf(e) === "data").reduce((sum, e) => sum + num(e.rows), 0);
  const parts: string[] = [];
  if (runs > 0) parts.push(plural(runs, "scheduled run", "scheduled runs"));
  if (rows > 0) parts.push(`${formatNumber(rows)} rows in`);
  let summary = parts.length > 0 ? parts.join(", ") : plural(entries.length, "update", "updates");
  const scenes = distinct(entries.map((e) => text(e.scene?.id)));
  if (scenes.length > 1) summary += ` across ${scenes.length} scenes`;
  return summary;
}

const actorNames = (entries: TimelineEntry[]): string =>
  joinNames(distinct(entries.map((e) => firstName(text(e.who?.name) || "Tovrel"))));

export const setupText = (entries: TimelineEntry[]): string =>
  `Setup: ${plural(entries.length, "change", "changes")} by ${actorNames(entries)}`;

export function quietLine(entries: TimelineEntry[], reruns: number): string {
  const parts: string[] = [];
  const quiet = entries.filter((e) => e.lane === "quiet");
  if (quiet.length > 0) {
    const saves = quiet.reduce((sum, e) => sum + (num(e.times) || 1), 0);
    parts.push(`${actorNames(quiet)} saved ${saves === 1 ? "once" : `${formatNumber(saves)} times`} with no visible change`);
  }
  if (reruns > 0) parts.push(`formulas re-ran ${plural(reruns, "time", "times")} with the same result`);
  return parts.join(" · ");
}

export const weekCount = (entries: TimelineEntry[]): number => entries.filter((e) => isNews(e) && byPerson(e)).length;

export function weekComparison(count: number, older: number | null): string {
  if (older === null || (count === 0 && older === 0)) return "";
  if (Math.abs(count - older) <= Math.max(1, older / 10)) return " · about the same as the week before";
  return count > older ? ` · up from ${formatNumber(older)} the week before` : ` · down from ${formatNumber(older)} the week before`;
}

export function creditsText(credits: number): string {
  if (credits < 1) return "under 1 credit";
  const rounded = Math.round(credits);
  return plural(rounded, "credit", "credits");
}

export function weekSummary(entries: TimelineEntry[], older: TimelineEntry[] | null): string {
  const count = weekCount(entries);
  let summary = count === 0 ? "Nobody changed anything" : plural(count, "thing people did", "things people did");
  summary += weekComparison(count, older ? weekCount(older) : null);
  const credits = entries.reduce((sum, e) => sum + num(e.credits), 0);
  if (credits > 0) summary += ` · ${creditsText(credits)}`;
  return summary;
}

export type Face = { id: string; name: string; count: number };

export function weekFaces(entries: TimelineEntry[]): Face[] {
  const faces = new Map<string, Face>();
  for (const entry of entries) {
    if (!isNews(entry) || !byPerson(entry)) continue;
    const id = text(entry.who.personId);
    const face = faces.get(id) ?? { id, name: text(entry.who.name), count: 0 };
    face.count += 1;
    faces.set(id, face);
  }
  return [...faces.values()].sort((a, b) => b.count - a.count).slice(0, 6);
}

export function weekHighlights(entries: TimelineEntry[]): TimelineEntry[] {
  const taken = new Set<string>();
  const out: TimelineEntry[] = [];
  for (const entry of entries.filter(isNews).sort((a, b) => num(b.weight) - num(a.weight))) {
    const pair = `${text(entry.who?.name)}\u0000${text(entry.job?.title) || text(list<EntryCell>(entry.cells)[0]?.id)}`;
    if (taken.has(pair)) continue;
    taken.add(pair);
    out.push(entry);
    if (out.length === 3) break;
  }
  return out;
}

export type CalendarDay = { day: string; count: number; level: number; quiet: boolean; today: boolean };

export const calendarLevel = (count: number, max: number): number =>
  count === 0 ? 0 : Math.min(4, 1 + Math.floor((count / Math.max(1, max)) * 4));

/** The strip's days from `from` to `to`, with the blank places before and the greyed days after. */
export function calendarDays(timeline: Timeline | null, today: string): { lead: number; days: CalendarDay[]; rest: string[] } {
  const to = timeline ? text(timeline.to) : today;
  const from = timeline ? text(timeline.from) : addDays(today, -13);
  const counts = new Map<string, number>();
  const automated = new Set<string>();
  for (const entry of list<TimelineEntry>(timeline?.entries)) {
    if (isNews(entry) && byPerson(entry)) counts.set(entry.day, (counts.get(entry.day) ?? 0) + 1);
    if (entry.lane === "automation") automated.add(entry.day);
  }
  const max = Math.max(1, ...counts.values());
  const days: CalendarDay[] = [];
  const span = dayAge(from, to);
  for (let k = 0; k <= span && k < 400; k += 1) {
    const day = addDays(from, k);
    const count = counts.get(day) ?? 0;
    days.push({ day, count, level: calendarLevel(count, max), quiet: count === 0 && automated.has(day), today: day === to });
  }
  const rest = Array.from({ length: 6 - weekdayIndex(to) }, (_, k) => addDays(to, k + 1));
  return { lead: weekdayIndex(from), days, rest };
}

export type Tally = { key: string; name: string; count: number; cell?: { id: string; name: string }; scene?: EntryScene | null };

export function tallies(entries: TimelineEntry[]): { read: Tally[]; through: Tally[] } {
  const read = new Map<string, Tally>();
  const through = new Map<string, Tally>();
  for (const entry of entries) {
    if (!entry.job) continue;
    const runs = jobRuns(entry);
    for (const cell of list<{ id: string; name: string }>(entry.reads)) {
      const tally = read.get(cell.id) ?? { key: cell.id, name: text(cell.name), count: 0, cell, scene: entry.scene };
      tally.count += runs;
      read.set(cell.id, tally);
    }
    for (const service of list<string>(entry.services)) {
      const name = text(service);
      const tally = through.get(name) ?? { key: name, name, count: 0 };
      tally.count += runs;
      through.set(name, tally);
    }
  }
  const top = (map: Map<string, Tally>, n: number) => [...map.values()].sort((a, b) => b.count - a.count).slice(0, n);
  return { read: top(read, 8), through: top(through, 6) };
}

export function relativeAgo(at: string, now: number): string {
  const minutes = Math.max(1, Math.round((now - Date.parse(at)) / 60_000));
  if (!Number.isFinite(minutes)) return "";
  if (minutes < 60) return `${minutes}m ago`;
  if (minutes < 1440) return `${Math.round(minutes / 60)}h ago`;
  const days = Math.round(minutes / 1440);
  return days === 1 ? "yesterday" : `${days} days ago`;
}

/** An older page joined under the current timeline; people already known keep their record. */
export function mergeOlder(current: Timeline, older: Timeline): Timeline {
  const known = new Set(list<TimelinePerson>(current.people).map((p) => p.id));
  return {
    ...current,
    entries: [...list<TimelineEntry>(current.entries), ...list<TimelineEntry>(older.entries)],
    people: [...list<TimelinePerson>(current.people), ...list<TimelinePerson>(older.people).filter((p) => !known.has(p.id))],
    quiet: [...list<Timeline["quiet"][number]>(current.quiet), ...list<Timeline["quiet"][number]>(older.quiet)],
    from: older.from,
    next: older.next,
  };
}

/** The entries that touched one cell, directly or as a ripple, newest first. */
export function cellHistory(entries: TimelineEntry[], cellId: string): TimelineEntry[] {
  return entries
    .filter(
      (e) =>
        e.lane !== "quiet" &&
        (list<EntryCell>(e.cells).some((cell) => cell?.id === cellId) ||
          list<{ cell?: { id: string } }>(e.ripples).some((ripple) => ripple?.cell?.id === cellId)),
    )
    .sort((a, b) => (text(b.at) > text(a.at) ? 1 : text(b.at) < text(a.at) ? -1 : 0));
}

export type Reader = { title: string; runs: number; last: string; who: TimelineEntry["who"] };

/** The jobs that read one cell, by program or job title, most runs first. */
export function readBy(entries: TimelineEntry[], cellId: string): Reader[] {
  const readers = new Map<string, Reader>();
  for (const entry of entries) {
    if (!entry.job || !list<{ id: string }>(entry.reads).some((cell) => cell?.id === cellId)) continue;
    const title = text(list<{ title: string }>(entry.job.programs)[0]?.title) || text(entry.job.title);
    const reader = readers.get(title) ?? { title, runs: 0, last: "", who: entry.who };
    reader.runs += jobRuns(entry);
    if (text(entry.at) > reader.last) reader.last = text(entry.at);
    readers.set(title, reader);
  }
  return [...readers.values()].sort((a, b) => b.runs - a.runs);
}

export function readerActor(who: TimelineEntry["who"]): string {
  if (!who?.personId) return "Tovrel";
  return who.via === "schedule" ? `${text(who.name)}’s schedule` : text(who.name);
}
