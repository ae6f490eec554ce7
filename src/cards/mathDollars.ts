// Dollar signs in the agent's text: prices must stay text, formulas must stay math. The Markdown
// renderer reads every "$" as math, so the ones that do not open or close math are escaped first.

const FENCE_OPEN = /^[ \t]*(`{3,}|~{3,})/;

type Piece = { code: boolean; text: string };

function fencedBlockEnd(lines: string[], start: number, fence: string): number {
  const char = fence[0] === "`" ? "`" : "~";
  const close = new RegExp(`^[ \\t]*${fence.replace(/[`~]/g, (c) => `\\${c}`)}\\${char}*[ \\t]*$`);
  for (let i = start + 1; i < lines.length; i++) if (close.test(lines[i].replace(/\r$/, ""))) return i;
  return lines.length - 1;
}

// Cuts the text into fenced code blocks and the rest; inline code spans are found later, per line
// run, by `proseAndSpans`.
function splitFences(text: string): Piece[] {
  const lines = text.split("\n");
  const pieces: Piece[] = [];
  let prose: string[] = [];
  const flush = (code: boolean, chunk: string[]) => {
    if (chunk.length) pieces.push({ code, text: chunk.join("\n") });
  };
  for (let i = 0; i < lines.length; i++) {
    const open = FENCE_OPEN.exec(lines[i]);
    if (!open) {
      prose.push(lines[i]);
      continue;
    }
    flush(false, prose);
    prose = [];
    const end = fencedBlockEnd(lines, i, open[1]);
    flush(true, lines.slice(i, end + 1));
    i = end;
  }
  flush(false, prose);
  // Rejoin with the line feeds the split took away between pieces.
  return pieces.map((piece, index) => (index < pieces.length - 1 ? { ...piece, text: `${piece.text}\n` } : piece));
}

function proseAndSpans(text: string): Piece[] {
  const pieces: Piece[] = [];
  let at = 0;
  let proseStart = 0;
  while (at < text.length) {
    if (text[at] !== "`") {
      at += text[at] === "\\" ? 2 : 1;
      continue;
    }
    let run = at;
    while (text[run] === "`") run++;
    const ticks = run - at;
    let close = -1;
    for (let i = run + 1; i < text.length; i++) {
      if (text[i] !== "`") continue;
      let end = i;
      while (text[end] === "`") end++;
      if (end - i === ticks) {
        close = i;
        break;
      }
      i = end - 1;
    }
    if (close < 0) {
      at = run;
      continue;
    }
    if (at > proseStart) pieces.push({ code: false, text: text.slice(proseStart, at) });
    pieces.push({ code: true, text: text.slice(at, close + ticks) });
    at = proseStart = close + ticks;
  }
  if (proseStart < text.length) pieces.push({ code: false, text: text.slice(proseStart) });
  return pieces;
}

const isBlank = (c: string | undefined) => c === undefined || /\s/.test(c);

function escapeProse(text: string): string {
  let out = "";
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === "\\") {
      out += text.slice(i, i + 2);
      i += 2;
      continue;
    }
    if (c !== "$") {
      out += c;
      i++;
      continue;
    }
    if (text[i + 1] === "$") {
      const close = text.indexOf("$$", i + 2);
      if (close >= 0) {
        out += text.slice(i, close + 2);
        i = close + 2;
        continue;
      }
      out += "\\$";
      i++;
      continue;
    }
    const after = text[i + 1];
    if (!isBlank(after) && after !== "$") {
      // Inline math ends at the very next "$" of the line or not at all: a price followed by a
      // formula must not swallow the formula's opening sign.
      const lineEnd = text.indexOf("\n", i);
      const next = text.indexOf("$", i + 1);
      if (next >= 0 && (lineEnd < 0 || next < lineEnd)) {
        const before = text[next - 1];
        if (!isBlank(before) && before !== "$" && !/\d/.test(text[next + 1] ?? "")) {
          out += text.slice(i, next + 1);
          i = next + 1;
          continue;
        }
      }
    }
    out += "\\$";
    i++;
  }
  return out;
}

/** The text with every "$" that neither opens nor closes math escaped; code is left untouched. */
export function escapeMathDollars(text: string): string {
  if (!text.includes("$")) return text;
  return splitFences(text)
    .flatMap((piece) => (piece.code ? [piece] : proseAndSpans(piece.text)))
    .map((piece) => (piece.code ? piece.text : escapeProse(piece.text)))
    .join("");
}
