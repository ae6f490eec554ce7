// The longer texts of a call (message bodies, notes) with the media each is written in, and the
// plan references that stand in for values a plan step only has once it runs.
import type { ToolFormat, ToolFormats } from "./cardRecord";

export type ProseMedia = "plain" | "markdown" | "html";
export type ProseField = { key: string; text: string; media: ProseMedia };

const LONG_PLAIN = 80;

export function mediaKind(format: ToolFormat | undefined): ProseMedia {
  const media = (format?.media ?? "").split(";")[0].trim().toLowerCase();
  if (media === "text/html") return "html";
  if (media === "text/markdown") return "markdown";
  return "plain";
}

const isBlank = (value: unknown): boolean => typeof value !== "string" || !value.trim();

export function proseFields(input: Record<string, unknown>, formats: ToolFormats = {}): ProseField[] {
  const fields: ProseField[] = [];
  for (const [key, text] of Object.entries(input)) {
    if (typeof text !== "string") continue;
    const format = formats[key];
    if (format?.textOf && !isBlank(input[format.textOf])) continue;
    const kept = format ? Boolean(text.trim()) : text.length > LONG_PLAIN || text.includes("\n");
    if (kept) fields.push({ key, text, media: mediaKind(format) });
  }
  return fields;
}

export function cardProseFields(values: Record<string, unknown>, keys: string[], formats: ToolFormats = {}): ProseField[] {
  const fields: ProseField[] = [];
  for (const key of keys) {
    const text = values[key];
    if (typeof text !== "string") continue;
    const format = formats[key];
    if (format?.textOf && !isBlank(values[format.textOf])) continue;
    if (!text.trim() && keys.some((other) => other !== key && formats[other]?.textOf === key)) continue;
    fields.push({ key, text, media: mediaKind(format) });
  }
  return fields;
}

export const htmlProseField = (input: Record<string, unknown>, formats: ToolFormats = {}): ProseField | undefined =>
  proseFields(input, formats).find((field) => field.media === "html");

const NAME = "[A-Za-z0-9_.\\[\\]]+";
const LONE_REFERENCE = new RegExp(`^\\s*\\$(?:${NAME}|\\{\\s*${NAME}\\s*\\})\\s*$`);
const BRACED_REFERENCE = new RegExp(`\\$\\{\\s*(${NAME})\\s*\\}`, "g");
const WHOLE_REFERENCE = new RegExp(`^\\$(${NAME})$`);

/** The value is only a reference to what an earlier plan step will give. */
export const isPlaceholder = (value: unknown): boolean => typeof value === "string" && LONE_REFERENCE.test(value);

const shown = (name: string): string => `⟨${name.split(".").at(-1)}⟩`;

export function showPlaceholders(text: string): string {
  const whole = WHOLE_REFERENCE.exec(text);
  if (whole) return shown(whole[1]);
  return text.replace(BRACED_REFERENCE, (_, name: string) => shown(name));
}
