import { useMemo } from "react";
import type { Root } from "react-dom/client";
import { markDemoSession } from "../lib/server";
import { BENCH_QUERIES, benchWorkspace } from "./benchWorkspace";
import { localHits, rankLocal, type SearchHit } from "./searchHits";
import { SearchSpotlight } from "./SearchSpotlight";

// The spotlight over a large workspace, for the benchmark build only. Nothing reaches a service:
// the page is fenced as the demo is, so every service search fails at once and the list is local.
// `scenes` in the address sets the workspace's size.
const SCENES = Number(new URLSearchParams(window.location.search).get("scenes")) || 5000;

declare global {
  interface Window {
    __searchBench?: { buildIndex: () => number; rank: (query: string) => number; titles: () => string[]; queries: string[] };
  }
}

function SearchBenchPage() {
  const places = useMemo(() => benchWorkspace(SCENES), []);
  let index: SearchHit[] = [];
  window.__searchBench = {
    buildIndex: () => (index = localHits(places, () => null)).length,
    rank: (query) => rankLocal(index, query).length,
    titles: () => localHits(places, () => null).map((hit) => hit.title),
    queries: BENCH_QUERIES,
  };
  return <SearchSpotlight open onClose={() => {}} places={places} worldName="Bench" />;
}

export function mountSearchBench(root: Root): void {
  markDemoSession();
  root.render(<SearchBenchPage />);
}
