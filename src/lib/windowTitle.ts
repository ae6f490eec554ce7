import { useEffect } from "react";

export const TITLE_PART_LIMIT = 60;
export const TITLE_SEPARATOR = " · ";

/** The window title from its parts, or "" when nothing is left to show. */
export function windowTitleFrom(parts: readonly (string | null | undefined)[]): string {
  const kept: string[] = [];
  for (const part of parts) {
    const text = (part ?? "").replace(/\s+/g, " ").trim();
    if (text === "" || text === kept[kept.length - 1]) continue;
    kept.push(text);
  }
  return kept
    .map((text) => (text.length > TITLE_PART_LIMIT ? `${text.slice(0, TITLE_PART_LIMIT - 1).trimEnd()}…` : text))
    .join(TITLE_SEPARATOR);
}

export function useWindowTitle(parts: readonly (string | null | undefined)[]): void {
  const title = windowTitleFrom(parts);
  useEffect(() => {
    if (title !== "") document.title = title;
  }, [title]);
}
