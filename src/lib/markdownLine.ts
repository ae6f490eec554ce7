// Markdown as one line of plain text, for the places that preview it in a row: search hits, job and
// message previews, notices. The marks go, what they mark stays: links and images read as their
// text, code as its characters, and lines (and blocks) are joined by single spaces. The text may be
// a fragment (a snippet cut out of a note, perhaps already flattened onto one line), so marks are
// also recognised where a line break once was, and a mark left unpaired by the cut is dropped.

const ENTITIES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: " " };

// Characters a backslash escapes in Markdown.
const ESCAPABLE = /\\([\\`*_{}[\]()#+\-.!|~<>"'$&])/g;
// A code span's backticks, matched to a run of the same length.
const CODE_SPAN = /(`+)([^`]|[^`][\s\S]*?[^`])\1(?!`)/g;
const IMAGE = /!\[([^\]]*)\]\((?:[^()\s]|\([^()]*\))*(?:\s+"[^"]*")?\)/g;
const LINK = /\[([^\]]*)\]\((?:[^()\s]|\([^()]*\))*(?:\s+"[^"]*")?\)/g;
const REFERENCE_LINK = /!?\[([^\]]+)\]\[[^\]]*\]/g;
const FOOTNOTE = /\[\^[^\]\s]+\]/g;
const AUTOLINK = /<((?:https?|mailto|ftp):[^<>\s]+|[^<>\s@]+@[^<>\s@]+)>/gi;
const HTML_TAG = /<\/?[A-Za-z][A-Za-z0-9-]*(?:\s[^<>]*)?\/?>|<!--[\s\S]*?-->/g;
const ENTITY = /&(#\d+|#x[0-9a-f]+|[a-z]+);/gi;

// Emphasis, strongest first; underscores only at word edges, as Markdown reads them.
const EMPHASIS: readonly RegExp[] = [
  /(\*\*|~~)(?=\S)([\s\S]*?\S)\1/g,
  /(?<![\p{L}\p{N}_])(__)(?=\S)([\s\S]*?\S)\1(?![\p{L}\p{N}_])/gu,
  /(\*)(?=[^\s*])([\s\S]*?[^\s*])\*/g,
  /(?<![\p{L}\p{N}_])(_)(?=[^\s_])([\s\S]*?[^\s_])_(?![\p{L}\p{N}_])/gu,
];
// What a cut left of a pair: a double mark, or a single one hugging a word on one side only.
const STRAY_MARKS = /\*{2,}|~~|(?<![\p{L}\p{N}])_{2,}|_{2,}(?![\p{L}\p{N}])|(?<=\s|^)\*(?=\S)|(?<=\S)\*(?=\s|$)/gu;

// A line's block marks: quote marks, then a heading's hashes, a list's bullet or number, a task box.
const QUOTE = /^(?:\s{0,3}>\s?)+/;
const HEADING = /^\s{0,3}#{1,6}(?=\s|$)/;
const CLOSING_HASHES = /\s+#+\s*$/;
const LIST_ITEM = /^\s*(?:[-*+]|\d{1,9}[.)])\s+/;
const TASK_BOX = /^\[[ xX]\]\s+/;
// Lines that are only marks: rules, setext underlines, a table's alignment row, a fence.
const MARKS_ONLY = /^\s*(?:(?:[-*_]\s*){3,}|=+|\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?|(?:`{3,}|~{3,}).*)$/;
const LINK_DEFINITION = /^\s{0,3}\[[^\]]+\]:\s+\S+.*$/;
// A heading's hashes where a line break was before the text was flattened.
const INNER_HEADING = /(?<=\s)#{1,6}(?=\s)/g;

function decodeEntity(whole: string, name: string): string {
  if (name.startsWith("#")) {
    const code = name[1] === "x" || name[1] === "X" ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  }
  return ENTITIES[name.toLowerCase()] ?? whole;
}

function lineText(line: string): string {
  if (MARKS_ONLY.test(line) || LINK_DEFINITION.test(line)) return "";
  let text = line.replace(QUOTE, "");
  if (HEADING.test(text)) text = text.replace(HEADING, "").replace(CLOSING_HASHES, "");
  text = text.replace(LIST_ITEM, "").replace(TASK_BOX, "");
  // A table's row: its cells side by side.
  if (/^\s*\|.*\|\s*$/.test(text)) text = text.trim().slice(1, -1).split("|").join("  ");
  return text;
}

/** `markdown` as plain text on one line: no marks, whitespace collapsed, trimmed. */
export function markdownLine(markdown: string): string {
  // Code keeps its characters as they are, so it is set aside before any mark is read.
  const kept: string[] = [];
  const keep = (text: string) => `\u0000${kept.push(text) - 1}\u0000`;

  const lines = markdown.replace(/\r\n?/g, "\n").split("\n").map(lineText);
  let text = lines.join(" ");
  text = text.replace(CODE_SPAN, (_, _ticks: string, code: string) => keep(code.trim()));
  text = text.replace(ESCAPABLE, (_, mark: string) => keep(mark));
  text = text.replace(AUTOLINK, (_, address: string) => keep(address));
  text = text.replace(IMAGE, "$1").replace(LINK, "$1").replace(REFERENCE_LINK, "$1").replace(FOOTNOTE, "");
  text = text.replace(HTML_TAG, " ");
  text = ` ${text}`.replace(INNER_HEADING, " ");
  for (let before = ""; before !== text; ) {
    before = text;
    for (const pattern of EMPHASIS) text = text.replace(pattern, "$2");
  }
  text = text.replace(STRAY_MARKS, "");
  text = text.replace(ENTITY, decodeEntity);
  // eslint-disable-next-line no-control-regex -- the placeholders set above
  text = text.replace(/\u0000(\d+)\u0000/g, (_, index: string) => kept[Number(index)]);
  return text.replace(/\s+/g, " ").trim();
}
