// Line diff of two texts for the change view. Lines are compared as interned numbers, the common
// prefix and suffix are cut before any table is built, and the alignment table has a hard size
// limit past which the diff gives up aligning.

export type DiffOp = { kind: "same" | "add" | "del"; text: string };
export type DiffHunk = { skipped: number; lines: DiffOp[] };
export type DiffResult = { hunks: DiffHunk[]; trailing: number };

/** Above this many cells of |A| × |B| no alignment is tried. */
export const MAX_TABLE_CELLS = 2_500_000;

function intern(lines: string[], ids: Map<string, number>): Uint32Array {
  const out = new Uint32Array(lines.length);
  for (let i = 0; i < lines.length; i += 1) {
    let id = ids.get(lines[i]);
    if (id === undefined) {
      id = ids.size;
      ids.set(lines[i], id);
    }
    out[i] = id;
  }
  return out;
}

function diffMiddle(a: string[], b: string[], out: DiffOp[]): void {
  const n = a.length;
  const m = b.length;
  if (n === 0 || m === 0 || n * m > MAX_TABLE_CELLS) {
    for (const text of a) out.push({ kind: "del", text });
    for (const text of b) out.push({ kind: "add", text });
    return;
  }
  const ids = new Map<string, number>();
  const x = intern(a, ids);
  const y = intern(b, ids);
  const width = m + 1;
  const table = new Uint32Array((n + 1) * width);
  for (let i = n - 1; i >= 0; i -= 1) {
    const row = i * width;
    const below = row + width;
    const xi = x[i];
    for (let j = m - 1; j >= 0; j -= 1) {
      if (xi === y[j]) table[row + j] = table[below + j + 1] + 1;
      else {
        const down = table[below + j];
        const right = table[row + j + 1];
        table[row + j] = down >= right ? down : right;
      }
    }
  }
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    if (x[i] === y[j]) {
      out.push({ kind: "same", text: a[i] });
      i += 1;
      j += 1;
    } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
      out.push({ kind: "del", text: a[i] });
      i += 1;
    } else {
      out.push({ kind: "add", text: b[j] });
      j += 1;
    }
  }
  for (; i < n; i += 1) out.push({ kind: "del", text: a[i] });
  for (; j < m; j += 1) out.push({ kind: "add", text: b[j] });
}

/** Diffs two texts line by line ("\r" stays part of its line) and groups the result into hunks. */
export function lineDiff(oldText: string | null | undefined, newText: string | null | undefined, context = 2): DiffResult {
  const a = (oldText ?? "").split("\n");
  const b = (newText ?? "").split("\n");
  let prefix = 0;
  while (prefix < a.length && prefix < b.length && a[prefix] === b[prefix]) prefix += 1;
  let suffix = 0;
  while (
    suffix < a.length - prefix &&
    suffix < b.length - prefix &&
    a[a.length - 1 - suffix] === b[b.length - 1 - suffix]
  )
    suffix += 1;

  const ops: DiffOp[] = [];
  for (let k = 0; k < prefix; k += 1) ops.push({ kind: "same", text: a[k] });
  diffMiddle(a.slice(prefix, a.length - suffix), b.slice(prefix, b.length - suffix), ops);
  for (let k = a.length - suffix; k < a.length; k += 1) ops.push({ kind: "same", text: a[k] });

  const marked = new Uint8Array(ops.length);
  for (let k = 0; k < ops.length; k += 1) {
    if (ops[k].kind === "same") continue;
    const from = Math.max(0, k - context);
    const to = Math.min(ops.length - 1, k + context);
    for (let q = from; q <= to; q += 1) marked[q] = 1;
  }
  const hunks: DiffHunk[] = [];
  let counter = 0;
  for (let k = 0; k < ops.length; k += 1) {
    if (!marked[k]) {
      counter += 1;
      continue;
    }
    const last = hunks[hunks.length - 1];
    if (last && counter === 0) last.lines.push(ops[k]);
    else hunks.push({ skipped: counter, lines: [ops[k]] });
    counter = 0;
  }
  let sameAtEnd = 0;
  while (sameAtEnd < ops.length && ops[ops.length - 1 - sameAtEnd].kind === "same") sameAtEnd += 1;
  return { hunks, trailing: Math.max(0, sameAtEnd - context) };
}

/** Lines drawn per hunk before the rest is summed up. */
export const MAX_HUNK_LINES = 400;
/** Characters drawn of one line before the rest is summed up. */
export const MAX_LINE_CHARS = 2_000;

const SIGN: Record<DiffOp["kind"], string> = { add: "+ ", del: "\u2212 ", same: "  " };

/** The text of one drawn diff line: its sign, the line (a lone carriage return made visible), cut when very long. */
export function diffLineText(op: DiffOp): string {
  let text = op.text;
  let rest = "";
  if (text.length > MAX_LINE_CHARS) {
    rest = `… ${(text.length - MAX_LINE_CHARS).toLocaleString()} more characters`;
    text = text.slice(0, MAX_LINE_CHARS);
  }
  if (text.endsWith("\r")) text = `${text.slice(0, -1)}␍`;
  if (text === "" && rest === "") text = " ";
  return SIGN[op.kind] + text + rest;
}

export const unchangedLines = (n: number): string => `${n} unchanged ${n === 1 ? "line" : "lines"}`;
