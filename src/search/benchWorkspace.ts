import type { FullScene } from "../lib/types";
import type { SearchPlace } from "./searchPlaces";

// A large workspace for the search benchmarks: each scene with ten cells and one job, all with
// snapshots at hand, so the index holds 12 hits per scene.
const WORDS = ["plan", "launch", "budget", "hiring", "design", "queue", "report", "notes", "ideas", "quarter"];
const word = (i: number) => WORDS[i % WORDS.length];

export const BENCH_QUERIES = ["p", "pl", "pla", "plan", "plan q", "zzq"];

export function benchWorkspace(scenes: number): SearchPlace[] {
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

/** The floor the ranking is measured against: a lower-case substring filter that keeps the first 20. */
export function substringFilter(titles: readonly string[], query: string): string[] {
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
