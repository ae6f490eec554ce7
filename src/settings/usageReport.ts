// The usage report's shape and how its figures read.

export type UsageTotals = { estimatedCost?: number; inputTokens?: number; outputTokens?: number; requestCount?: number; hasEstimates?: boolean };
export type UsageDay = { date: string; cost: number };
export type UsageScene = { sceneId?: string; name?: string; private?: boolean; cost: number; requestCount?: number };
export type UsageUser = { userId?: string; name?: string; privateJobCount?: number; cost: number; jobCount?: number };
export type UsageAccount = { name?: string; cost: number; requestCount?: number };
export type UsageProvider = { provider: string; cost: number; requestCount?: number; hasEstimates?: boolean; accounts?: UsageAccount[] };
export type UsageModel = { model: string; cost: number; requestCount?: number };

export type UsageReport = {
  totals?: UsageTotals;
  byDay?: UsageDay[];
  byScene?: UsageScene[];
  byUser?: UsageUser[];
  byProvider?: UsageProvider[];
  byModel?: UsageModel[];
};

export const USAGE_PERIODS = [
  { id: "day", label: "Today" },
  { id: "week", label: "Week" },
  { id: "month", label: "Month" },
  { id: "all", label: "All time" },
] as const;

export type UsagePeriod = (typeof USAGE_PERIODS)[number]["id"];

export function formatCost(cost: number): string {
  const value = Number.isFinite(cost) ? cost : 0;
  return value < 0.01 ? `$${value.toFixed(4)}` : `$${value.toFixed(2)}`;
}

export function formatCount(count: number | undefined, locale?: string): string {
  return (count ?? 0).toLocaleString(locale);
}

/**
 * The calendar day a text begins with, as the short month and day. The day is built and read in
 * UTC, so no time zone moves it to its neighbour.
 */
export function formatDay(text: string, locale?: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (!match) return text;
  const day = new Date(Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])));
  if (Number.isNaN(day.getTime())) return text;
  return day.toLocaleDateString(locale, { month: "short", day: "numeric", timeZone: "UTC" });
}

export function shortModel(model: string): string {
  return model.slice(model.lastIndexOf("/") + 1);
}

export function providerName(provider: string): string {
  return provider.charAt(0).toUpperCase() + provider.slice(1);
}

export function hasBreakdown(report: UsageReport): boolean {
  return (
    (report.byDay?.length ?? 0) > 1 ||
    [report.byScene, report.byUser, report.byProvider, report.byModel].some((list) => (list?.length ?? 0) > 0)
  );
}

/** The first 14 days, each with its bar's filled share in percent (at least 2). */
export function dayBars(days: readonly UsageDay[]): { day: UsageDay; percent: number }[] {
  const shown = days.slice(0, 14);
  const highest = Math.max(0.001, ...shown.map((d) => d.cost || 0));
  return shown.map((day) => ({ day, percent: Math.max(2, ((day.cost || 0) / highest) * 100) }));
}

/** The navigation's short value: whole dollars with thousands separators. */
export function wholeDollars(cost: number): string {
  return `$${Math.round(cost).toLocaleString("en-US")}`;
}
