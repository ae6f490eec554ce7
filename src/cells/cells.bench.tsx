import { bench, describe } from "vitest";
import { renderToString } from "react-dom/server";
import { CELL_SIZES, CELL_SIZE_NAMES } from "./cellSize";
import { renderMarkdownInline } from "./markdown";
import { MarkdownView } from "./MarkdownView";
import { packGrid, type PackItem } from "./packGrid";

// A note of about 200 KB mixing every block kind, with inline marks and bare addresses.
const section = [
  "## Section heading with **bold** and *emphasis*",
  "A paragraph with `code`, a [link](https://example.test/a) and https://example.test/bare address.",
  "- [x] a finished task",
  "  - a nested item with ~~struck~~ text",
  "1. first",
  "2. second",
  "| a | b |",
  "|:-|-:|",
  "| 1 | 2 |",
  "```ts",
  "const answer: number = compute(42); // why",
  "```",
  "> a quote",
].join("\n");
const note = Array.from({ length: Math.ceil(200_000 / section.length) }, () => section).join("\n");

const items: PackItem[] = Array.from({ length: 1000 }, (_, i) => {
  const size = CELL_SIZE_NAMES[(i * 7) % CELL_SIZE_NAMES.length];
  return { id: `c${i}`, ...CELL_SIZES[size], isIcon: size === "icon" };
});

const noteLines = note.split("\n");

describe(`rich text (${Math.round(note.length / 1000)} KB note)`, () => {
  // To HTML text: the parser, the inline steps, the highlighter, React, and the sinks' sanitiser,
  // which parses each HTML text it is given; jsdom's parser is many times slower than a browser's,
  // so a few runs are enough.
  bench(
    "MarkdownView render",
    () => {
      renderToString(<MarkdownView content={note} />);
    },
    { iterations: 3, time: 0, warmupIterations: 0, warmupTime: 0 },
  );
  // The inline renderer alone, on every line: no parser of jsdom in the figure.
  bench("renderMarkdownInline, every line", () => {
    for (const line of noteLines) renderMarkdownInline(line);
  });
});

describe("packing", () => {
  bench("packGrid, 1,000 cells on 8 columns", () => {
    packGrid(items, 8);
  });
  bench("packGrid, 1,000 cells on 4 columns", () => {
    packGrid(items, 4);
  });
});
