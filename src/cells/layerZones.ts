// Sections of a scene accept tiles dragged out of other sections: a page-wide map from zone name to
// the grid that currently answers for it.
import { useEffect, useRef } from "react";
import type { Cell } from "../lib/types";

export type ZoneItem = { asset: Cell; cols: number; rows: number };
export type ZoneHandlers = { over: (item: ZoneItem, x: number, y: number) => void; leave: () => void; drop: (item: ZoneItem, x: number, y: number) => void };

const zones = new Map<string, { current: ZoneHandlers }>();

export function useLayerZone(zone: string | null | undefined, handlers: ZoneHandlers): void {
  const entry = useRef({ current: handlers });
  entry.current.current = handlers;
  useEffect(() => {
    if (!zone) return;
    const mine = entry.current;
    zones.set(zone, mine);
    return () => {
      if (zones.get(zone) === mine) zones.delete(zone);
    };
  }, [zone]);
}

export function layerZoneAt(x: number, y: number, own: string | null | undefined): { zone: string; handlers: ZoneHandlers } | null {
  // A hit test waits for the page's layout; with no other zone on the page there is nothing to find.
  if (![...zones.keys()].some((name) => name !== own)) return null;
  const zone = document.elementFromPoint(x, y)?.closest("[data-layer-zone]")?.getAttribute("data-layer-zone");
  if (!zone || zone === own) return null;
  const entry = zones.get(zone);
  return entry ? { zone, handlers: entry.current } : null;
}
