import { useMemo, type ReactElement } from "react";
import {
  highlightCode,
  inlineHtmlProps,
  normalizeCodeLanguage,
  parseMarkdownBlocks,
  renderMarkdownInline,
  safeMediaUrl,
  sanitizeCodeHtml,
  type ListVariant,
  type MarkdownBlock,
} from "./markdown";
import { FromService } from "../ui/FromService";

// HTML reaches the page only through these two, each as its renderer made it (escaped source text
// and the renderer's own tags) and then through the sanitiser holding that renderer's allow-list.
const html = inlineHtmlProps;
const codeHtml = (markup: string) => ({ dangerouslySetInnerHTML: { __html: sanitizeCodeHtml(markup) } });

function ListBlock({ block, variant }: { block: MarkdownBlock & { type: "list" }; variant: ListVariant }) {
  const items = block.items.map((text, index) => {
    if (variant === "simple") return <li key={index} {...html(renderMarkdownInline(text))} />;
    const meta = block.itemMeta?.[index] ?? { depth: 0 };
    const style = meta.depth > 0 ? { marginLeft: meta.depth * 16 } : undefined;
    if (!meta.task) {
      return (
        <li key={index} style={style}>
          <span {...html(renderMarkdownInline(text))} />
        </li>
      );
    }
    return (
      <li key={index} style={style} className={meta.task === "checked" ? "markdown-task is-checked" : "markdown-task"}>
        <span className="markdown-task-box" aria-hidden="true" />
        <span {...html(renderMarkdownInline(text))} />
      </li>
    );
  });
  return block.ordered ? <ol start={(block.startIndex ?? 0) + 1}>{items}</ol> : <ul>{items}</ul>;
}

function Block({ block, variant }: { block: MarkdownBlock; variant: ListVariant }): ReactElement {
  switch (block.type) {
    case "paragraph":
      return <p {...html(renderMarkdownInline(block.content))} />;
    case "heading": {
      const Heading = `h${Math.min(6, Math.max(1, block.level))}` as "h1";
      return <Heading {...html(renderMarkdownInline(block.content))} />;
    }
    case "code": {
      const language = block.language ? normalizeCodeLanguage(block.language).replace(/[^a-z0-9_-]/g, "") : "";
      return (
        <pre className="markdown-code" data-lang={block.language ?? ""}>
          <code className={block.language ? `language-${language}` : undefined} {...codeHtml(highlightCode(block.content, block.language))} />
        </pre>
      );
    }
    case "list":
      return <ListBlock block={block} variant={variant} />;
    case "table":
      return (
        <div className="markdown-table-wrap">
          <table>
            <thead>
              <tr>
                {block.headers.map((header, index) => (
                  <th key={index} style={{ textAlign: block.alignments[index] ?? "left" }} {...html(renderMarkdownInline(header))} />
                ))}
              </tr>
            </thead>
            <tbody>
              {block.rows.map((row, rowIndex) => (
                <tr key={rowIndex}>
                  {row.map((cell, index) => (
                    <td key={index} style={{ textAlign: block.alignments[index] ?? "left" }} {...html(renderMarkdownInline(cell))} />
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      );
    case "hr":
      return <hr />;
    case "blockquote":
      return <blockquote>{renderBlockList(block.children, variant)}</blockquote>;
    case "image":
      return (
        <figure className="markdown-image-frame">
          <FromService>
            <img className="markdown-image" src={safeMediaUrl(block.url) || undefined} alt={block.alt} loading="lazy" decoding="async" />
          </FromService>
          {block.alt ? <figcaption>{block.alt}</figcaption> : null}
        </figure>
      );
  }
}

function renderBlockList(blocks: MarkdownBlock[], variant: ListVariant): ReactElement[] {
  return blocks.map((block, index) => <Block key={index} block={block} variant={variant} />);
}

/** The blocks in a "markdown" container; `variant` picks how list items are drawn. */
export function renderMarkdownBlocks(blocks: MarkdownBlock[], variant: ListVariant = "full"): ReactElement {
  return <div className="markdown">{renderBlockList(blocks, variant)}</div>;
}

function useRendered(content: string, variant: ListVariant): ReactElement {
  const blocks = useMemo(() => parseMarkdownBlocks(content, variant), [content, variant]);
  return renderMarkdownBlocks(blocks, variant);
}

/** Notes and list tiles: lists with indentation and task boxes. */
export function MarkdownView({ content }: { content: string }) {
  return useRendered(content, "full");
}

/** The cell sheet's items: flat lists. */
export function SimpleMarkdownView({ content }: { content: string }) {
  return useRendered(content, "simple");
}
