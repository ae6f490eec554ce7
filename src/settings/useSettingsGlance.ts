import { useEffect, useState } from "react";
import { brandApi } from "../lib/api/cells";
import { membersApi } from "../lib/api/people";
import { iconsApi, usageApi } from "../lib/api/search";
import { useResolvedTheme } from "../lib/appearance";

export type SettingsGlance = { tokens?: Record<string, unknown>; members?: number; cost?: number; toReview?: number };

/** A colour the page may put into a style: anything CSS reads as a colour, never a url(). */
export function safeColour(value: unknown): string | null {
  if (typeof value !== "string" || value.trim() === "" || /url\s*\(|[;{}]/i.test(value)) return null;
  if (typeof CSS !== "undefined" && typeof CSS.supports === "function") return CSS.supports("color", value) ? value : null;
  return /^#[0-9a-f]{6}$/i.test(value) ? value : null;
}

export function glanceMark(tokens: Record<string, unknown> | undefined, theme: string): string | null {
  if (!tokens) return null;
  const preferred = theme === "light" ? tokens["--brand-accent"] : tokens["--brand-accent-dark"];
  return safeColour(preferred ?? tokens["--brand-accent"]);
}

/** The short values of the settings navigation, read afresh for each scene. */
export function useSettingsGlance(sceneId: string | null, isWorld: boolean): SettingsGlance & { mark: string | null } {
  const [glance, setGlance] = useState<SettingsGlance & { forId: string | null }>({ forId: null });
  const theme = useResolvedTheme();
  useEffect(() => {
    setGlance({ forId: sceneId });
    if (!sceneId) return;
    let live = true;
    const fill = (part: SettingsGlance) => {
      if (live) setGlance((g) => (g.forId === sceneId ? { ...g, ...part } : g));
    };
    const ignore = () => undefined;
    brandApi.get(sceneId).then((design) => {
      const tokens = (design as { look?: { tokens?: unknown } } | null)?.look?.tokens;
      if (tokens && typeof tokens === "object") fill({ tokens: tokens as Record<string, unknown> });
    }, ignore);
    membersApi.list(sceneId).then((list) => {
      if (Array.isArray(list)) fill({ members: list.length });
    }, ignore);
    usageApi.fetch({ scope: isWorld ? "org" : "scene", id: sceneId }).then((report) => {
      const cost = (report as { totals?: { estimatedCost?: unknown } } | null)?.totals?.estimatedCost;
      if (typeof cost === "number" && Number.isFinite(cost)) fill({ cost });
    }, ignore);
    if (isWorld)
      iconsApi.toReview(sceneId).then((answer) => {
        const drawings = (answer as { drawings?: unknown } | null)?.drawings;
        if (Array.isArray(drawings)) fill({ toReview: drawings.filter((d) => (d as { status?: unknown })?.status === "staged").length });
      }, ignore);
    return () => {
      live = false;
    };
  }, [sceneId, isWorld]);
  const current: SettingsGlance = glance.forId === sceneId ? glance : {};
  return { ...current, mark: glanceMark(current.tokens, theme) };
}
