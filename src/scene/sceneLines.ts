// Short lines about time and activity on the scene cards and schedule cards.
import type { Scene } from "../lib/types";

/**
 * "active 5m ago" for a recent age, "active 3 Mar" for a date, "nothing yet" without one.
 * `age` is the shared short age of a time (seconds, minutes, hours, days, else a date).
 */
export function activityLine(scene: Pick<Scene, "last_activity_at">, age: (time: string) => string): string {
  if (!scene.last_activity_at) return "nothing yet";
  const text = age(scene.last_activity_at);
  if (!text) return "nothing yet";
  return /^\d+[smhd]$/.test(text) ? `active ${text} ago` : `active ${text}`;
}

export function sceneCountLine(scene: Pick<Scene, "last_activity_at">, inside: number, age: (time: string) => string): string {
  const line = activityLine(scene, age);
  return inside > 0 ? `${inside} ${inside === 1 ? "scene" : "scenes"} inside · ${line}` : line;
}

export function timeUntil(date: string | number | Date, now: number = Date.now()): string {
  const s = Math.trunc((new Date(date).getTime() - now) / 1000);
  if (!(s > 0)) return "now";
  if (s < 120) return `in ${s}s`;
  const m = Math.floor(s / 60);
  if (m < 60) return `in ${m}m`;
  const h = Math.floor(m / 60);
  if (h < 24) return `in ${h}h ${m % 60}m`;
  return `in ${Math.floor(h / 24)}d ${h % 24}h`;
}
