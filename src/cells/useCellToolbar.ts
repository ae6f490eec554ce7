import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { Cell } from "../lib/types";
import { readToolbarItems, type ToolbarItem } from "./cellFrame";
import type { FrameChrome } from "./frameChrome";

// The toolbar of a framed cell: the items its page announces, then the cell's own actions, which
// may ask for a confirmation first. One action runs at a time; a failure shows on its button.

const ACTION_PREFIX = "cell:";
const FAILURE_SHOWN_MS = 5_000;

export type ToolbarEntry = ToolbarItem & { running?: boolean; failure?: string };
export type CellToolbarState = {
  items: ToolbarEntry[];
  invoke: (id: string) => void;
  asking: { id: string; answer: (yes: boolean) => void } | null;
};

function without(failures: Record<string, string>, id: string): Record<string, string> {
  const rest = { ...failures };
  delete rest[id];
  return rest;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function useCellToolbar({
  asset,
  page,
  runAction,
}: {
  asset: Cell;
  page?: FrameChrome | null;
  runAction?: ((actionId: string) => Promise<unknown>) | null;
}): CellToolbarState | null {
  const [running, setRunning] = useState<string | null>(null);
  const [failures, setFailures] = useState<Record<string, string>>({});
  const [asking, setAsking] = useState<string | null>(null);
  const failureTimers = useRef(new Map<string, ReturnType<typeof setTimeout>>());
  const runningNow = useRef<string | null>(null);

  const actions = useMemo(
    () =>
      runAction
        ? readToolbarItems(asset.widget_data?.toolbar, true).map((item) => ({ ...item, id: ACTION_PREFIX + item.id }))
        : [],
    [asset.widget_data?.toolbar, runAction],
  );

  useEffect(() => setAsking(null), [asset.id]);
  useEffect(() => {
    const timers = failureTimers.current;
    return () => timers.forEach((timer) => clearTimeout(timer));
  }, []);

  const run = useCallback(
    async (id: string) => {
      if (!runAction) return;
      clearTimeout(failureTimers.current.get(id));
      setFailures((current) => without(current, id));
      runningNow.current = id;
      setRunning(id);
      try {
        await runAction(id.slice(ACTION_PREFIX.length));
      } catch (error) {
        setFailures((current) => ({ ...current, [id]: messageOf(error) }));
        clearTimeout(failureTimers.current.get(id));
        failureTimers.current.set(
          id,
          setTimeout(() => setFailures((current) => without(current, id)), FAILURE_SHOWN_MS),
        );
      } finally {
        runningNow.current = null;
        setRunning(null);
      }
    },
    [runAction],
  );

  const invoke = useCallback(
    (id: string) => {
      if (!id.startsWith(ACTION_PREFIX)) {
        page?.invoke(id);
        return;
      }
      const item = actions.find((candidate) => candidate.id === id);
      if (!item || !runAction || runningNow.current) return;
      if (item.confirm) setAsking((open) => (open === id ? null : id));
      else void run(id);
    },
    [actions, page, run, runAction],
  );

  const items = useMemo<ToolbarEntry[]>(
    () => [
      ...(page?.items ?? []),
      ...actions.map((item) => {
        const entry: ToolbarEntry = { ...item };
        if (running === item.id) {
          entry.running = true;
          entry.disabled = true;
        }
        if (failures[item.id]) entry.failure = failures[item.id];
        return entry;
      }),
    ],
    [page?.items, actions, running, failures],
  );

  const askingState = useMemo(
    () =>
      asking
        ? {
            id: asking,
            answer: (yes: boolean) => {
              setAsking(null);
              if (yes) void run(asking);
            },
          }
        : null,
    [asking, run],
  );

  if (items.length === 0) return null;
  return { items, invoke, asking: askingState };
}
