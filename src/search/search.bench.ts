import { bench, describe } from "vitest";
import type { FullScene } from "../lib/types";
import { localHits, rankLocal, type SearchHit } from "./searchHits";
import type { SearchPlace } from "./searchPlaces";

// A large workspace: 5,000 scenes, each with 10 cells and one job, all with snapshots at hand.
const WORDS = ["plan", "launch", "budget", "hiring", "design", "queue", "report", "notes", "ideas", "quarter"];
const word = (i: number) => WORDS[i % WORDS.length];

function workspace(scenes: number): SearchPlace[] {
  const places: SearchPlace[] = [];
  for (let s = 0; s < scenes; s++) {
    const full: FullScene = {
      id: `scn_${s}`,
      name: `${word(s)} ${word(s * 7 + 3)} ${s}`,
      parent_id: "w",
      description: `About ${word(s + 1)}`,
      assets: Array.from({ length: 10 }, (_, c) => ({ id: `ast_${s}_${c}`, type: "tovrel/note", name: `${word(s + c)} ${word(c * 3)} note ${c}` })),
      jobs: [{ id: `job_${s}`, title: `${word(s + 5)} job ${s}`, status: "completed", origin: "human" }],
    };
    places.push({ scene: full, worldSlug: "w", sceneSlug: `s${s}`, worldName: "World", full });
  }
  return places;
}

const places = workspace(5000);
const index = localHits(places, () => null);
const titles = index.map((hit) => hit.title);
const QUERIES = ["p", "pl", "pla", "plan", "plan q", "zzq"];

/** The floor: a lower-case substring filter of the same titles that keeps the first 20. */
function substringFilter(query: string): string[] {
  const q = query.toLowerCase();
  const out: string[] = [];
  for (const title of titles) {
    if (title.toLowerCase().includes(q)) {
      out.push(title);
      if (out.length === 20) break;
    }
  }
  return out;
}

let sink: SearchHit[] | string[] = [];

describe(`search over ${places.length} scenes, ${index.filter((h) => h.kind === "asset").length} cells, ${index.filter((h) => h.kind === "job").length} jobs`, () => {
  bench("index build (localHits)", () => {
    sink = localHits(places, () => null);
  });
  bench("rankLocal + capHits, six keystrokes (p … plan q, zzq)", () => {
    for (const query of QUERIES) sink = rankLocal(index, query);
  });
  bench("reference: substring filter of the same titles, six keystrokes", () => {
    for (const query of QUERIES) sink = substringFilter(query);
  });
});

export const keep = () => sink;
