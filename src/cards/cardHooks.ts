// The hooks behind a turn's cards: the row's order while the agent works, which faces have come
// near the view, each real cell's widget, which running calls are slow enough to show, and the
// calls of the current burst of activity.
import { useEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { ToolCall } from "../conversationModel/records";
import { carriedOrder, workingFirst } from "./cardLayout";
import { isRealCell, type CellCard } from "./cellCards";
import type { Preview } from "../conversationModel/faces";
import { serviceFetch } from "../lib/server";

export const REORDER_MS = 650;
export const LIFT_MS = 240;
export const SHUFFLE_MS = 430;
export const SLOW_MS = 250;
export const WIDGET_WAIT_MS = 700;
const VISIBLE_MARGIN = "400px";

export type CardOrder = { order: string[]; lifted?: string; shuffling: boolean };

export function useCardOrder(cards: readonly CellCard[], row: boolean): CardOrder {
  const ids = cards.map((card) => card.id);
  const working = cards.filter((card) => card.out.length > 0).map((card) => card.id);
  const [stored, setStored] = useState<string[]>(ids);
  const order = carriedOrder(stored, ids);
  const [lifted, setLifted] = useState<string>();
  const [shuffling, setShuffling] = useState(false);
  const lastReorder = useRef(Number.NEGATIVE_INFINITY);
  const latest = useRef({ order, working });
  latest.current = { order, working };
  const after = useRef<ReturnType<typeof setTimeout>[]>([]);
  const key = `${order.join("\n")}|${working.join("\n")}`;

  useEffect(() => {
    if (!row) return;
    const wait = Math.max(0, REORDER_MS - (Date.now() - lastReorder.current));
    const timer = setTimeout(() => {
      const { order: current, working: now } = latest.current;
      const next = workingFirst(current, new Set(now));
      if (next.every((id, at) => id === current[at])) return;
      lastReorder.current = Date.now();
      setStored(next);
      if (next[0] === current[0]) return;
      setLifted(next[0]);
      setShuffling(true);
      after.current.push(
        setTimeout(() => setLifted(undefined), LIFT_MS),
        setTimeout(() => setShuffling(false), SHUFFLE_MS),
      );
    }, wait);
    return () => clearTimeout(timer);
  }, [key, row]);

  useEffect(() => () => after.current.forEach(clearTimeout), []);
  return { order, lifted, shuffling };
}

/** True once the element has come within 400 px of the view; at once where that cannot be watched. */
export function useOnceVisible(ref: RefObject<Element | null>): boolean {
  const [visible, setVisible] = useState(() => typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const element = ref.current;
    if (visible || !element) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        setVisible(true);
        observer.disconnect();
      },
      { rootMargin: VISIBLE_MARGIN },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref, visible]);
  return visible;
}

export type CardWidget = { version: number; preview: Preview };

const keptWidgets = new Map<string, CardWidget>();
export type WidgetApi = { baseUrl: string; authToken?: string | null };

const finishedSteps = (card: CellCard): number => card.steps.filter((step) => step.status !== "running").length;

/**
 * The cell's own widget for a real cell's card: fetched when the face first asks, then again a
 * while after each step finishes. The last one fetched stays, through failures and pauses.
 */
export function useCardWidget(card: CellCard | undefined, api: WidgetApi | null | undefined, watch = true): CardWidget | undefined {
  const id = card?.id;
  const baseUrl = api?.baseUrl;
  // A turn's foot is drawn afresh when its message settles; the cell's widget should not go with it.
  const [widget, setWidget] = useState<CardWidget | undefined>(() => (id === undefined ? undefined : keptWidgets.get(`${baseUrl ?? ""} ${id}`)));
  const fetched = useRef(false);
  const real = watch && card !== undefined && isRealCell(card);
  const version = card ? finishedSteps(card) : 0;
  const cellType = card?.cell.type;
  const name = card?.cell.name ?? "";
  const token = api?.authToken;

  useEffect(() => {
    if (!real || id === undefined || baseUrl === undefined) return;
    const abort = new AbortController();
    const remember = (given: CardWidget) => {
      keptWidgets.set(`${baseUrl} ${id}`, given);
      setWidget(given);
    };
    const run = async () => {
      try {
        const response = await serviceFetch(`${baseUrl}/api/assets/${encodeURIComponent(id)}/widget`, {
          headers: token ? { Authorization: `Bearer ${token}` } : {},
          signal: abort.signal,
        });
        if (!response.ok) return;
        const body: unknown = await response.json();
        const data = body && typeof body === "object" ? (body as { widget_data?: unknown }).widget_data : undefined;
        if (!data || typeof data !== "object" || Array.isArray(data)) return;
        const given = data as Record<string, unknown>;
        const ownType = typeof given.type === "string" && given.type ? given.type : undefined;
        remember({
          version,
          preview: {
            type: ownType ?? cellType ?? "document",
            data: given,
            assetRef: { id, type: cellType ?? ownType ?? "document", name },
          },
        });
      } catch {
        // A widget that cannot be had leaves the face drawn from the calls alone.
      }
    };
    const first = !fetched.current;
    fetched.current = true;
    const timer = first ? undefined : setTimeout(() => void run(), WIDGET_WAIT_MS);
    if (first) void run();
    return () => {
      clearTimeout(timer);
      abort.abort();
    };
  }, [real, id, version, baseUrl, token, cellType, name]);

  return widget;
}

/** Ids of the calls that have been running for a while; quick calls never make it in. */
export function useSlowRunning(calls: readonly ToolCall[]): ReadonlySet<string> {
  const [slow, setSlow] = useState<ReadonlySet<string>>(() => new Set());
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  const running = calls
    .filter((call) => call.status === "running")
    .map((call) => call.id)
    .join("\n");

  useEffect(() => {
    const now = new Set(running ? running.split("\n") : []);
    for (const [id, timer] of timers.current) {
      if (now.has(id)) continue;
      clearTimeout(timer);
      timers.current.delete(id);
    }
    for (const id of now) {
      if (timers.current.has(id)) continue;
      timers.current.set(
        id,
        setTimeout(() => {
          timers.current.delete(id);
          setSlow((before) => (before.has(id) ? before : new Set(before).add(id)));
        }, SLOW_MS),
      );
    }
  }, [running]);

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);
  return slow;
}

const isActive = (call: ToolCall): boolean => call.status === "running" || call.status === "suspended";

/** The calls of the current burst: those that came since the turn last fell quiet. */
export function useTurnBurst(calls: readonly ToolCall[]): ToolCall[] {
  const state = useRef({ seen: new Set<string>(), burst: new Set<string>(), over: true });
  return useMemo(() => {
    const { seen } = state.current;
    const fresh = calls.filter((call) => !seen.has(call.id));
    if (fresh.length > 0) {
      if (state.current.over) state.current.burst = new Set();
      for (const call of fresh) {
        seen.add(call.id);
        state.current.burst.add(call.id);
      }
      state.current.over = false;
    }
    if (!calls.some(isActive)) state.current.over = true;
    const burst = state.current.burst;
    return calls.filter((call) => burst.has(call.id));
  }, [calls]);
}
