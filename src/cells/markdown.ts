// The light Markdown of notes, documents, list bodies and sheet items, drawn as HTML text. The
// renderers never read their own output: the inline one turns the source into nodes (images,
// links, emphasis, deletion, code) and writes markup once, at the end, from escaped text and from
// addresses that passed `markdownAddress`; the highlighter escapes each token it wraps. The sinks
// set that HTML into the page only through the sanitiser holding the renderer's allow-list.

import { contentHref } from "../lib/contentAddress";
import { htmlSanitizer, type HtmlAllowList } from "../lib/sanitizeHtml";

export type TaskState = "open" | "checked";
export type ListItemMeta = { depth: number; task?: TaskState };
export type Alignment = "left" | "center" | "right";

export type MarkdownBlock =
  | { type: "paragraph"; content: string }
  | { type: "heading"; level: number; content: string }
  | { type: "code"; content: string; language?: string }
  | { type: "list"; items: string[]; ordered: boolean; startIndex?: number; itemMeta?: ListItemMeta[] }
  | { type: "table"; headers: string[]; rows: string[][]; alignments: Alignment[] }
  | { type: "hr" }
  | { type: "blockquote"; children: MarkdownBlock[] }
  | { type: "image"; alt: string; url: string };

/** "full" lists know indentation and task boxes; "simple" lists are flat. */
export type ListVariant = "full" | "simple";

// --- escaping and addresses ---

const HTML_SPECIAL = /[&<>"']/;

export function escapeHtml(text: string): string {
  if (!HTML_SPECIAL.test(text)) return text;
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&#039;");
}

export function escapeAttribute(text: string): string {
  return escapeHtml(text).replace(/`/g, "&#096;");
}

/** One level only: "&amp;lt;" becomes "&lt;", never "<". */
export function unescapeHtml(text: string): string {
  return text
    .replace(/&quot;/g, '"')
    .replace(/&#039;/g, "'")
    .replace(/&gt;/g, ">")
    .replace(/&lt;/g, "<")
    .replace(/&amp;/g, "&");
}

const SAFE_PREFIXES = ["http:", "https:", "data:image/", "blob:", "/", "./", "../"];
const MARKDOWN_PREFIXES = SAFE_PREFIXES.filter((prefix) => prefix !== "blob:");

/** The address trimmed when it may be used as a link or image source, else "". */
export function safeMediaUrl(text: string): string {
  const trimmed = text.trim();
  if (!trimmed) return "";
  const lower = trimmed.toLowerCase();
  return SAFE_PREFIXES.some((prefix) => lower.startsWith(prefix)) ? trimmed : "";
}

const IMAGE_ENDING = /\.(png|jpe?g|gif|webp|svg|avif|bmp)([?#].*)?$/i;

export function isImageUrl(text: string): boolean {
  const safe = safeMediaUrl(text);
  return safe !== "" && IMAGE_ENDING.test(safe);
}

// --- blocks ---

export function listItemMeta(indent: string, text: string): { text: string; meta: ListItemMeta } {
  const width = indent.replace(/\t/g, "  ").length;
  const depth = Math.min(4, Math.floor(width / 2));
  const task = /^\[([ xX])\]\s+([\s\S]*)$/.exec(text);
  if (!task) return { text, meta: { depth } };
  return { text: task[2], meta: { depth, task: task[1] === " " ? "open" : "checked" } };
}

function tableCells(line: string): string[] {
  let text = line.trim();
  if (text.startsWith("|")) text = text.slice(1);
  if (text.endsWith("|")) text = text.slice(0, -1);
  return text.split("|").map((cell) => cell.trim());
}

/** The table whose header is line `i`; `end` is the index of its last line. */
export function parseMarkdownTable(lines: string[], i: number): { block: MarkdownBlock & { type: "table" }; end: number } {
  const headers = tableCells(lines[i]);
  const alignments: Alignment[] = tableCells(lines[i + 1] ?? "").map((cell) =>
    cell.startsWith(":") && cell.endsWith(":") ? "center" : cell.endsWith(":") ? "right" : "left",
  );
  while (alignments.length < headers.length) alignments.push("left");
  alignments.length = headers.length;
  const rows: string[][] = [];
  let end = i + 1;
  while (end + 1 < lines.length && lines[end + 1].startsWith("|")) {
    end += 1;
    rows.push(tableCells(lines[end]));
  }
  return { block: { type: "table", headers, rows, alignments }, end };
}

const RULE = /^(\s*[-*_]\s*){3,}$/;
const HEADING = /^(#{1,6})\s+(.+)$/;
const ALIGNMENT_LINE = /^[\s|:-]*$/;
const IMAGE_LINE = /^!\[([^\]]*)\]\(([^)]+)\)$/;
const FULL_BULLET = /^(\s*)[-*+•]\s+(.*)$/;
const FULL_ORDERED = /^(\s*)\d+[.)]\s+(.+)$/;
const SIMPLE_BULLET = /^[-•]\s/;
const SIMPLE_ORDERED = /^\d+\.\s+(.+)$/;

type ListItem = { text: string; meta?: ListItemMeta };

function bulletItem(line: string, variant: ListVariant): ListItem | null {
  if (variant === "simple") return SIMPLE_BULLET.test(line) ? { text: line.slice(2) } : null;
  const match = FULL_BULLET.exec(line);
  return match ? listItemMeta(match[1], match[2]) : null;
}

function orderedItem(line: string, variant: ListVariant): ListItem | null {
  if (variant === "simple") {
    const match = SIMPLE_ORDERED.exec(line);
    return match ? { text: match[1] } : null;
  }
  const match = FULL_ORDERED.exec(line);
  return match ? listItemMeta(match[1], match[2]) : null;
}

/**
 * One pass over the lines. An ordered list's numbering continues across blank lines, paragraphs
 * and bullet lists and restarts after a heading, rule, quote, table, image or fence; the numbers
 * written in the source are never read.
 */
export function parseMarkdownBlocks(text: string, variant: ListVariant = "full"): MarkdownBlock[] {
  const lines = text.split("\n");
  const blocks: MarkdownBlock[] = [];
  let items: ListItem[] = [];
  let ordered = false;
  let counter = 0;
  let code: { lines: string[]; language?: string } | null = null;

  const closeList = () => {
    if (items.length === 0) return;
    const block: MarkdownBlock = { type: "list", items: items.map((item) => item.text), ordered };
    if (ordered) block.startIndex = counter - items.length;
    if (variant === "full") block.itemMeta = items.map((item) => item.meta ?? { depth: 0 });
    blocks.push(block);
    items = [];
  };
  const closeAndReset = () => {
    closeList();
    counter = 0;
  };
  const emitCode = (fence: { lines: string[]; language?: string }) => {
    const block: MarkdownBlock = { type: "code", content: fence.lines.join("\n") };
    if (fence.language) block.language = fence.language;
    blocks.push(block);
  };

  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line.startsWith("```")) {
      if (code) {
        emitCode(code);
        code = null;
      } else {
        closeAndReset();
        const language = line.slice(3).trim();
        code = language ? { lines: [], language } : { lines: [] };
      }
      continue;
    }
    if (code) {
      code.lines.push(line);
      continue;
    }
    if (RULE.test(line)) {
      closeAndReset();
      blocks.push({ type: "hr" });
      continue;
    }
    if (line.startsWith(">")) {
      closeAndReset();
      const quoted: string[] = [];
      while (i < lines.length && lines[i].startsWith(">")) {
        quoted.push(lines[i].slice(1).replace(/^\s/, ""));
        i++;
      }
      i--;
      blocks.push({ type: "blockquote", children: parseMarkdownBlocks(quoted.join("\n"), variant) });
      continue;
    }
    if (line.startsWith("|") && i + 1 < lines.length && ALIGNMENT_LINE.test(lines[i + 1])) {
      closeAndReset();
      const table = parseMarkdownTable(lines, i);
      blocks.push(table.block);
      i = table.end;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      closeAndReset();
      blocks.push({ type: "heading", level: heading[1].length, content: heading[2] });
      continue;
    }
    const bullet = bulletItem(line, variant);
    if (bullet) {
      if (ordered) closeList();
      ordered = false;
      items.push(bullet);
      continue;
    }
    const numbered = orderedItem(line, variant);
    if (numbered) {
      if (!ordered) closeList();
      ordered = true;
      counter += 1;
      items.push(numbered);
      continue;
    }
    if (line.trim() === "") {
      closeList();
      continue;
    }
    const image = IMAGE_LINE.exec(line);
    if (image) {
      closeAndReset();
      blocks.push({ type: "image", alt: image[1], url: image[2] });
      continue;
    }
    if (isImageUrl(line.trim())) {
      closeAndReset();
      blocks.push({ type: "image", alt: "", url: line.trim() });
      continue;
    }
    closeList();
    blocks.push({ type: "paragraph", content: line });
  }
  closeList();
  if (code && code.lines.length > 0) emitCode(code);
  return blocks;
}

// --- inline ---

// The inline renderer reads only the source. Images and links are found first and become nodes;
// the emphasis, deletion and code rules then run over each node's sequence of text, where a node
// made before counts as one character that is none of their marks, so no rule can match inside or
// across what another made. Markup is written once, at the end, from escaped text and from
// addresses that passed `markdownAddress`.

type Inline =
  | { kind: "text"; text: string }
  | { kind: "image"; src: string; alt: string }
  | { kind: "link"; href: string; children: Inline[] }
  | { kind: "wrap"; tags: readonly string[]; children: Inline[] };

// What a made node stands as while the rules read a sequence: neither a mark nor a line break.
const NODE_MARK = "\uFFFC";

/**
 * `safeMediaUrl` without "blob:": a blob address is one this page made for itself, so an address
 * written in content never names one legitimately.
 */
export function markdownAddress(text: string): string {
  const safe = safeMediaUrl(text);
  return MARKDOWN_PREFIXES.some((prefix) => safe.toLowerCase().startsWith(prefix)) ? safe : "";
}

/** A link's address: one `markdownAddress` passes, without a sign-in hand-back in it. */
function linkAddress(text: string): string {
  const safe = markdownAddress(text);
  return safe && contentHref(safe);
}

const MARKDOWN_ADDRESS = new RegExp(`^(${MARKDOWN_PREFIXES.map((prefix) => prefix.replace(/[./]/g, "\\$&")).join("|")})`, "i");

/** Exactly what `renderMarkdownInline` makes, for the sanitiser at its sinks. */
export const INLINE_HTML: HtmlAllowList = {
  elements: {
    strong: {},
    em: {},
    del: {},
    code: {},
    a: { href: MARKDOWN_ADDRESS, target: /^_blank$/, rel: /^noopener$/ },
    img: { src: MARKDOWN_ADDRESS, alt: /^/, class: /^markdown-image$/, loading: /^lazy$/, decoding: /^async$/ },
  },
  dataAddresses: ["a", "img"],
};

/** Exactly what `highlightCode` and `highlightJson` make. */
export const CODE_HTML: HtmlAllowList = {
  elements: { span: { class: /^mh-(comment|string|number|keyword|type|property|function|punctuation)$/ } },
};

export const sanitizeInlineHtml = htmlSanitizer(INLINE_HTML);
export const sanitizeCodeHtml = htmlSanitizer(CODE_HTML);

/** The props that set inline Markdown into an element: the renderer's HTML, through its sanitiser. */
export const inlineHtmlProps = (markup: string) => ({ dangerouslySetInnerHTML: { __html: sanitizeInlineHtml(markup) } });

const nodeLength = (node: Inline) => (node.kind === "text" ? node.text.length : 1);

function flatten(sequence: Inline[]): string {
  return sequence.map((node) => (node.kind === "text" ? node.text : NODE_MARK)).join("");
}

function append(out: Inline[], nodes: Inline[]): void {
  for (const node of nodes) {
    const last = out[out.length - 1];
    if (node.kind === "text" && last?.kind === "text") out[out.length - 1] = { kind: "text", text: last.text + node.text };
    else if (node.kind !== "text" || node.text) out.push(node);
  }
}

/** The part of the sequence between two offsets of its flattened text. */
function slice(sequence: Inline[], start: number, end: number): Inline[] {
  const out: Inline[] = [];
  let at = 0;
  for (const node of sequence) {
    const length = nodeLength(node);
    const from = Math.max(start, at);
    const to = Math.min(end, at + length);
    if (from < to) append(out, [node.kind === "text" ? { kind: "text", text: node.text.slice(from - at, to - at) } : node]);
    at += length;
    if (at >= end) break;
  }
  return out;
}

type Part = (group: number) => { text: string; nodes: Inline[] };

/**
 * Every match of `pattern` (flags "gd") in the flattened sequence, left to right and without
 * overlap, replaced by what `make` answers; `null` declines the match and the search goes on one
 * character later.
 */
function rewrite(sequence: Inline[], pattern: RegExp, make: (part: Part) => Inline[] | null): Inline[] {
  const flat = flatten(sequence);
  const out: Inline[] = [];
  let done = 0;
  pattern.lastIndex = 0;
  for (let match = pattern.exec(flat); match; match = pattern.exec(flat)) {
    const found = match;
    const part: Part = (group) => {
      const [start, end] = found.indices![group];
      return { text: flat.slice(start, end), nodes: slice(sequence, start, end) };
    };
    const made = make(part);
    if (!made) {
      pattern.lastIndex = found.index + 1;
      continue;
    }
    append(out, slice(sequence, done, found.index));
    append(out, made);
    done = found.index + found[0].length;
  }
  if (done === 0) return sequence;
  append(out, slice(sequence, done, flat.length));
  return out;
}

const IMAGE = /!\[([^\]\n]*)\]\(([^)\n]+)\)/dg;
const LINK = /\[([^\]\n]+)\]\(([^)\n]+)\)/dg;

// Shortest text that completes the match, never across a line break; emphasis runs before code,
// so code keeps the emphasis inside it.
const WRAPS: [string, RegExp, readonly string[]][] = [
  ["*", /\*\*\*([^\n]+?)\*\*\*/dg, ["strong", "em"]],
  ["*", /\*\*([^\n]+?)\*\*/dg, ["strong"]],
  ["*", /(?<!\*)\*(?!\*)([^\n]+?)(?<!\*)\*(?!\*)/dg, ["em"]],
  ["~~", /~~([^\n]+?)~~/dg, ["del"]],
  ["`", /`([^`\n]+)`/dg, ["code"]],
];

/** Images, then links around text and images; an unsafe image is dropped, an unsafe link leaves its text. */
function parseMedia(text: string): Inline[] {
  let sequence: Inline[] = [{ kind: "text", text }];
  if (!text.includes("](")) return sequence;
  sequence = rewrite(sequence, IMAGE, (part) => {
    const src = markdownAddress(part(2).text);
    return src ? [{ kind: "image", src, alt: part(1).text }] : [];
  });
  return rewrite(sequence, LINK, (part) => {
    const address = part(2);
    if (address.nodes.some((node) => node.kind !== "text")) return null;
    const href = linkAddress(address.text);
    const children = part(1).nodes;
    return href ? [{ kind: "link", href, children }] : children;
  });
}

/** One wrapping rule over a sequence and, first, inside every node made before it. */
function applyWrap(sequence: Inline[], marker: string, pattern: RegExp, tags: readonly string[]): Inline[] {
  const inner = sequence.map((node): Inline =>
    node.kind === "link" || node.kind === "wrap" ? { ...node, children: applyWrap(node.children, marker, pattern, tags) } : node,
  );
  if (!inner.some((node) => node.kind === "text" && node.text.includes(marker))) return inner;
  return rewrite(inner, pattern, (part) => [{ kind: "wrap", tags, children: part(1).nodes }]);
}

function link(address: string, inner: string): string {
  return `<a href="${escapeAttribute(address)}" target="_blank" rel="noopener">${inner}</a>`;
}

// A bare address after white space or "(", or at the very start of the rendered text.
const BARE_ADDRESS = /([\s(])(https?:\/\/\S+)/g;
const BARE_ADDRESS_OR_START = /(^|[\s(])(https?:\/\/\S+)/g;

function bareAddresses(text: string, atStart: boolean): string {
  if (!text.includes("://")) return escapeHtml(text);
  let html = "";
  let done = 0;
  for (const match of text.matchAll(atStart ? BARE_ADDRESS_OR_START : BARE_ADDRESS)) {
    const start = match.index + match[1].length;
    const address = linkAddress(match[2]);
    if (!address) continue;
    html += escapeHtml(text.slice(done, start)) + link(address, escapeHtml(match[2]));
    done = start + match[2].length;
  }
  return html + escapeHtml(text.slice(done));
}

type Piece = { markup: string } | { text: string; linkable: boolean };

function pieces(sequence: Inline[], insideLink: boolean, out: Piece[]): Piece[] {
  for (const node of sequence) {
    if (node.kind === "text") {
      const last = out[out.length - 1];
      if (last && "text" in last) last.text += node.text;
      else out.push({ text: node.text, linkable: !insideLink });
    } else if (node.kind === "image") {
      out.push({
        markup: `<img src="${escapeAttribute(node.src)}" alt="${escapeAttribute(node.alt)}" class="markdown-image" loading="lazy" decoding="async">`,
      });
    } else if (node.kind === "link") {
      out.push({ markup: `<a href="${escapeAttribute(node.href)}" target="_blank" rel="noopener">` });
      pieces(node.children, true, out);
      out.push({ markup: "</a>" });
    } else {
      out.push({ markup: node.tags.map((tag) => `<${tag}>`).join("") });
      pieces(node.children, insideLink, out);
      out.push({ markup: [...node.tags].reverse().map((tag) => `</${tag}>`).join("") });
    }
  }
  return out;
}

export function renderMarkdownInline(text: string): string {
  let sequence = parseMedia(text);
  for (const [marker, pattern, tags] of WRAPS) {
    if (text.includes(marker)) sequence = applyWrap(sequence, marker, pattern, tags);
  }
  // Inside a link a bare address stays text: links do not nest.
  return pieces(sequence, false, [])
    .map((piece, index) => ("markup" in piece ? piece.markup : piece.linkable ? bareAddresses(piece.text, index === 0) : escapeHtml(piece.text)))
    .join("");
}

// --- code ---

const words = (list: string) => new Set(list.split(" "));

export const CODE_KEYWORDS: Record<string, Set<string>> = {
  generic: words(
    "and as async await break case catch class const continue default defer do else enum export extends false finally for from func function guard if import in interface let match mut new nil null or package private public return self static struct switch throw true try type var while yield",
  ),
  javascript: words(
    "async await break case catch class const continue default delete do else export extends false finally for from function if import in instanceof let new null of return static super switch this throw true try typeof undefined var void while yield",
  ),
  typescript: words(
    "abstract as async await break case catch class const continue default delete do else enum export extends false finally for from function if implements import in instanceof interface keyof let namespace new null of private protected public readonly return satisfies static super switch this throw true try type typeof undefined var void while yield",
  ),
  swift: words(
    "actor as async await break case catch class continue default defer do else enum extension false fileprivate for func guard if import in init inout internal let nil open operator private protocol public repeat rethrows return self static struct subscript super switch throw throws true try typealias var where while",
  ),
  python: words(
    "and as assert async await break class continue def del elif else except false finally for from global if import in is lambda none nonlocal not or pass raise return self true try while with yield",
  ),
  rust: words(
    "as async await break const continue crate dyn else enum extern false fn for if impl in let loop match mod move mut pub ref return self static struct super trait true type unsafe use where while",
  ),
  shell: words("case do done elif else esac export fi for function if in local readonly return set shift then unset while"),
  css: words("and important media not only root supports"),
  html: words("doctype html head body script style div span main section article header footer button input img a p h1 h2 h3 ul ol li"),
};

export const CODE_TYPES: Record<string, Set<string>> = {
  generic: words("Array Boolean Data Date Dict Double Error Int Map Number Object Promise Record Result Set String Void"),
  typescript: words("Array Promise Record Set Map string number boolean unknown never void any"),
  swift: words("Any Bool Data Date Double Error Int String Task Void"),
  python: words("bool bytes dict float int list set str tuple"),
  rust: words("Bool Box Error Option Result String Vec i32 i64 u32 u64 usize"),
};

const LANGUAGE_ALIASES: Record<string, string> = {
  js: "javascript",
  jsx: "javascript",
  ts: "typescript",
  tsx: "typescript",
  py: "python",
  rb: "ruby",
  rs: "rust",
  sh: "shell",
  bash: "shell",
  zsh: "shell",
  yml: "yaml",
  md: "markdown",
  html: "html",
  xml: "html",
};

export function normalizeCodeLanguage(name: string | null | undefined): string {
  const word = (name ?? "").trim().toLowerCase().split(/\s+/)[0] ?? "";
  return LANGUAGE_ALIASES[word] ?? word;
}

const HASH_COMMENTS = new Set(["python", "ruby", "shell", "yaml", "toml"]);
const CODE_PUNCTUATION = new Set("{}()[].,;:+-*/%=!<>|&?");
const JSON_PUNCTUATION = new Set("{}()[].,;:");

function span(className: string, text: string): string {
  return `<span class="${className}">${escapeHtml(text)}</span>`;
}

/** The end of a string that opens at `start`; a backslash takes the next character along. */
function stringEnd(code: string, start: number): number {
  const quote = code[start];
  let i = start + 1;
  while (i < code.length) {
    if (code[i] === "\\") i += 2;
    else if (code[i] === quote) return i + 1;
    else i += 1;
  }
  return code.length;
}

const NON_ASCII_LETTER = /\p{L}/u;

// Most code is ASCII: decide by character code and ask the Unicode tables only beyond it.
function isWordStart(c: string | undefined): boolean {
  if (c === undefined) return false;
  const code = c.charCodeAt(0);
  if ((code >= 65 && code <= 90) || (code >= 97 && code <= 122) || c === "_" || c === "$") return true;
  return code > 127 && NON_ASCII_LETTER.test(c);
}

const isDigit = (c: string): boolean => c >= "0" && c <= "9";
const WORD = /[\p{L}\p{Nd}_$-]*/uy;
const HEX = /0x[0-9a-fA-F]+/y;
const DECIMAL = /\d+(\.\d+)?(e[+-]?\d+)?/y;
const CAPITALISED = /^[A-Z][A-Za-z0-9_$]*$/;
const SPACE_THEN = /\s*/y;

function matchAt(pattern: RegExp, code: string, at: number): string | null {
  pattern.lastIndex = at;
  const match = pattern.exec(code);
  return match ? match[0] : null;
}

function endOf(code: string, from: number, closing: string): number {
  const found = code.indexOf(closing, from);
  return found === -1 ? code.length : found + closing.length;
}

export function highlightCode(code: string, language?: string | null): string {
  const lang = normalizeCodeLanguage(language);
  if (lang === "json") return highlightJson(code);
  const keywords = CODE_KEYWORDS[lang] ?? CODE_KEYWORDS.generic;
  const types = CODE_TYPES[lang] ?? CODE_TYPES.generic;
  const out: string[] = [];
  let i = 0;
  while (i < code.length) {
    const c = code[i];
    const d = code[i + 1];
    if ((c === "/" && d === "/") || (c === "#" && HASH_COMMENTS.has(lang))) {
      const lineEnd = code.indexOf("\n", i);
      const end = lineEnd === -1 ? code.length : lineEnd;
      out.push(span("mh-comment", code.slice(i, end)));
      i = end;
    } else if (c === "/" && d === "*") {
      const end = endOf(code, i + 2, "*/");
      out.push(span("mh-comment", code.slice(i, end)));
      i = end;
    } else if (lang === "html" && code.startsWith("<!--", i)) {
      const end = endOf(code, i + 4, "-->");
      out.push(span("mh-comment", code.slice(i, end)));
      i = end;
    } else if (c === '"' || c === "'" || (c === "`" && lang !== "markdown")) {
      const end = stringEnd(code, i);
      out.push(span("mh-string", code.slice(i, end)));
      i = end;
    } else if (isDigit(c) && !isWordStart(code[i - 1])) {
      const number = matchAt(HEX, code, i) ?? matchAt(DECIMAL, code, i) ?? c;
      out.push(span("mh-number", number));
      i += number.length;
    } else if (isWordStart(c)) {
      const word = c + (matchAt(WORD, code, i + 1) ?? "");
      const after = i + word.length;
      let className: string | null = null;
      if (keywords.has(word)) className = "mh-keyword";
      else if (types.has(word) || CAPITALISED.test(word)) className = "mh-type";
      else if (code[i - 1] === "." || code[after] === ":") className = "mh-property";
      else if (code[after + (matchAt(SPACE_THEN, code, after) ?? "").length] === "(") className = "mh-function";
      out.push(className ? span(className, word) : escapeHtml(word));
      i = after;
    } else if (CODE_PUNCTUATION.has(c)) {
      out.push(span("mh-punctuation", c));
      i += 1;
    } else {
      out.push(escapeHtml(c));
      i += 1;
    }
  }
  return out.join("");
}

const JSON_LITERAL = /(true|false|null)(?![\p{L}\p{Nd}_])/uy;
const JSON_NUMBER = /-?\d+(\.\d+)?([eE][+-]?\d+)?/y;
const COLON_AHEAD = /\s*:/y;

export function highlightJson(code: string): string {
  const out: string[] = [];
  let i = 0;
  while (i < code.length) {
    const c = code[i];
    if (c === '"') {
      const end = stringEnd(code, i);
      out.push(span(matchAt(COLON_AHEAD, code, end) !== null ? "mh-property" : "mh-string", code.slice(i, end)));
      i = end;
      continue;
    }
    const literal = matchAt(JSON_LITERAL, code, i);
    if (literal) {
      out.push(span("mh-keyword", literal));
      i += literal.length;
      continue;
    }
    const number = matchAt(JSON_NUMBER, code, i);
    if (number) {
      out.push(span("mh-number", number));
      i += number.length;
      continue;
    }
    out.push(JSON_PUNCTUATION.has(c) ? span("mh-punctuation", c) : escapeHtml(c));
    i += 1;
  }
  return out.join("");
}
