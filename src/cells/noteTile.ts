import { escapeHtml, parseMarkdownBlocks, renderMarkdownInline, type MarkdownBlock } from "./markdown";

// What a note tile shows: a title from the first line, a lede, and the sections it could list.

const NO_TITLE = /^(```|~~~|\||!\[)/;
const THEMATIC_BREAK = /^([-*_]\s*){3,}$/;
const LEADING_MARKER = /^(#{1,6}\s+|[-*+]\s+(\[[ xX]\]\s+)?|\d+[.)]\s+|>\s*)/;

/** The note's title line without its marker, and the lines after it; no title for a fence, table or image. */
export function noteTitleLine(content: string): { title: string | null; rest: string } {
  const lines = content.split("\n");
  const index = lines.findIndex((line) => line.trim() !== "");
  if (index === -1) return { title: null, rest: content };
  const line = lines[index].trim();
  if (NO_TITLE.test(line) || THEMATIC_BREAK.test(line)) return { title: null, rest: content };
  const title = line.replace(LEADING_MARKER, "");
  if (!title) return { title: null, rest: content };
  return { title, rest: lines.slice(index + 1).join("\n") };
}

export type NoteLayout = {
  titleHtml: string;
  ledeHtml: string | null;
  body: MarkdownBlock[];
  sectionLevel: number;
  sections: string[];
  deckHtml: string | null;
  blank: boolean;
};

export function noteLayout(content: string, name: string): NoteLayout {
  const { title, rest } = noteTitleLine(content);
  const blocks = parseMarkdownBlocks(title === null ? content : rest);
  const first = blocks[0];
  const ledeHtml = first?.type === "paragraph" ? renderMarkdownInline(first.content) : null;
  const body = ledeHtml === null ? blocks : blocks.slice(1);
  const headings = body.filter((block): block is MarkdownBlock & { type: "heading" } => block.type === "heading");
  const sectionLevel = headings.reduce((level, heading) => Math.min(level, heading.level), 6);
  const sections = headings.filter((heading) => heading.level === sectionLevel).map((heading) => renderMarkdownInline(heading.content));
  const list = body.find((block): block is MarkdownBlock & { type: "list" } => block.type === "list" && block.items.length > 0);
  const deckHtml = ledeHtml ?? (sections.length > 0 ? sections.join(" · ") : list ? list.items.map(renderMarkdownInline).join(" · ") : null);
  return {
    titleHtml: title === null ? escapeHtml(name) : renderMarkdownInline(title),
    ledeHtml,
    body,
    sectionLevel,
    sections,
    deckHtml,
    blank: content.trim() === "",
  };
}
