const MINUTE = 60_000;

/** A compact age: "now", then minutes, hours, days and weeks, then the day and short month. */
export function shortAge(time: string | null | undefined, now: number = Date.now()): string | undefined {
  if (time == null || time === "") return undefined;
  const then = Date.parse(time);
  if (Number.isNaN(then)) return time;
  const ms = now - then;
  if (ms < MINUTE) return "now";
  const minutes = Math.floor(ms / MINUTE);
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d`;
  if (days < 30) return `${Math.floor(days / 7)}w`;
  return new Date(then).toLocaleDateString(undefined, { day: "numeric", month: "short" });
}
