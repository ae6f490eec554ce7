import { bench, describe } from "vitest";
import { BENCH_QUERIES, benchWorkspace, substringFilter } from "./benchWorkspace";
import { localHits, rankLocal, type SearchHit } from "./searchHits";

const places = benchWorkspace(5000);
const index = localHits(places, () => null);
const titles = index.map((hit) => hit.title);

let sink: SearchHit[] | string[] = [];

describe(`search over ${places.length} scenes, ${index.filter((h) => h.kind === "asset").length} cells, ${index.filter((h) => h.kind === "job").length} jobs`, () => {
  bench("index build (localHits, titles and descriptions lower-cased)", () => {
    sink = localHits(places, () => null);
  });
  // "p" after "zzq" reads the whole index again, as the first keystroke of a search does.
  bench("rankLocal + capHits, six keystrokes (p … plan q, zzq)", () => {
    for (const query of BENCH_QUERIES) sink = rankLocal(index, query);
  });
  bench("reference: substring filter of the same titles, six keystrokes", () => {
    for (const query of BENCH_QUERIES) sink = substringFilter(titles, query);
  });
});

export const keep = () => sink;
