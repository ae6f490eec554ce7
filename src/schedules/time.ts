/** "now", "in 45s", "in 12m", "in 3h 5m", "in 2d 4h": how long until `date`, rounded down. */
export function countdownText(date: Date | number | string, now: number = Date.now()): string {
  const seconds = Math.floor((new Date(date).getTime() - now) / 1000);
  if (!(seconds > 0)) return "now";
  if (seconds < 120) return `in ${seconds}s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `in ${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `in ${hours}h ${minutes % 60}m`;
  return `in ${Math.floor(hours / 24)}d ${hours % 24}h`;
}

/** How a countdown is refreshed: every second while the moment is under 150 s away, else every minute. */
export function countdownDelay(date: number, now: number = Date.now()): number {
  return date - now < 150_000 ? 1000 : 60_000;
}

/** The age of a run: "just now", "5m ago", "1h ago", "3d ago". */
export function runAge(createdAt: unknown, now: number = Date.now()): string {
  const then = typeof createdAt === "string" ? Date.parse(createdAt) : NaN;
  if (Number.isNaN(then)) return "";
  const minutes = Math.floor((now - then) / 60_000);
  if (minutes < 1) return "just now";
  if (minutes < 60) return `${minutes}m ago`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h ago`;
  return `${Math.floor(hours / 24)}d ago`;
}

/** When a run will happen, relative to now: "in 5 minutes", "tomorrow", in the user's locale. */
export function runWhen(date: Date, now: number = Date.now()): string {
  const format = new Intl.RelativeTimeFormat(undefined, { numeric: "auto" });
  const minutes = Math.round((date.getTime() - now) / 60_000);
  if (Math.abs(minutes) < 60) return format.format(minutes, "minute");
  const hours = Math.round(minutes / 60);
  if (Math.abs(hours) < 36) return format.format(hours, "hour");
  return format.format(Math.round(hours / 24), "day");
}
