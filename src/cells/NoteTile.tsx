import { useLayoutEffect, useMemo, useRef, useState } from "react";
import type { CellSize } from "./cellSize";
import { inlineHtmlProps as html } from "./markdown";
import { renderMarkdownBlocks } from "./MarkdownView";
import { noteLayout } from "./noteTile";

const MAX_BODY_BLOCKS = 40;

function fitLeaves(parent: Element): Element[] {
  const leaves: Element[] = [];
  for (const child of parent.children) {
    if (child.classList.contains("markdown") || child.tagName === "UL" || child.tagName === "OL") leaves.push(...fitLeaves(child));
    else leaves.push(child);
  }
  return leaves;
}

function clampTarget(leaf: Element): HTMLElement | null {
  if (leaf.tagName === "P") return leaf as HTMLElement;
  if (leaf.tagName === "LI") return (leaf.lastElementChild as HTMLElement | null) ?? null;
  return null;
}

function setClamp(element: HTMLElement, lines: number | null): void {
  element.style.display = lines ? "-webkit-box" : "";
  element.style.setProperty("-webkit-box-orient", lines ? "vertical" : "");
  element.style.setProperty("-webkit-line-clamp", lines ? String(lines) : "");
  element.style.overflow = lines ? "hidden" : "";
}

/**
 * Trims the flow to the box: the first leaf that runs past the bottom is clamped to the lines
 * that fit (or hidden), every later leaf is hidden, and no heading is left last without its text.
 * Answers how many sections are still visible.
 */
export function fitNoteFlow(flow: HTMLElement, size: CellSize, sectionLevel: number, outline: boolean): number {
  for (const marked of flow.querySelectorAll("[data-fit]")) {
    marked.removeAttribute("data-fit");
    const target = clampTarget(marked);
    if (target) setClamp(target, null);
  }
  const leaves = fitLeaves(flow);
  const box = flow.getBoundingClientRect();
  const overflows = (leaf: Element) => {
    const rect = leaf.getBoundingClientRect();
    return rect.bottom > box.bottom + 0.5 || (size === "xlarge" && rect.right > box.right + 0.5);
  };
  const first = leaves.findIndex(overflows);
  if (first !== -1) {
    let clampHeld = false;
    const target = size === "xlarge" ? null : clampTarget(leaves[first]);
    if (target) {
      const style = getComputedStyle(target);
      const lineHeight = parseFloat(style.lineHeight) || 1.4 * (parseFloat(style.fontSize) || 14);
      const lines = Math.floor((box.bottom - target.getBoundingClientRect().top + 0.5) / lineHeight);
      if (lines >= 1) {
        setClamp(target, lines);
        leaves[first].setAttribute("data-fit", "clamp");
        clampHeld = !overflows(leaves[first]);
        if (!clampHeld) {
          setClamp(target, null);
          leaves[first].removeAttribute("data-fit");
        }
      }
    }
    leaves.forEach((leaf, index) => {
      if (index > first || (index === first && !clampHeld)) leaf.setAttribute("data-fit", "hidden");
    });
    for (let index = leaves.length - 1; index >= 0; index--) {
      const leaf = leaves[index];
      if (leaf.getAttribute("data-fit") === "hidden") continue;
      if (!/^H[1-6]$/.test(leaf.tagName)) break;
      leaf.setAttribute("data-fit", "hidden");
    }
  }
  const sectionSelector = outline ? "li[data-section]" : `h${sectionLevel}`;
  return [...flow.querySelectorAll(sectionSelector)].filter((element) => element.getAttribute("data-fit") !== "hidden").length;
}

/** A note on the canvas: its title, a lede and an outline or body trimmed to fit the tile. */
export function NoteTile({ content, name, size }: { content: string; name: string; size: CellSize }) {
  const layout = useMemo(() => noteLayout(content, name), [content, name]);
  const outline = (size === "small" || size === "medium") && layout.sections.length > 0;
  const flow = useRef<HTMLDivElement>(null);
  const [visibleSections, setVisibleSections] = useState(Infinity);

  useLayoutEffect(() => {
    const element = flow.current;
    if (!element) return;
    const fit = () => setVisibleSections(fitNoteFlow(element, size, layout.sectionLevel, outline));
    fit();
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(fit);
    if (element.parentElement) observer?.observe(element.parentElement);
    let live = true;
    void document.fonts?.ready.then(() => live && fit());
    return () => {
      live = false;
      observer?.disconnect();
    };
  }, [layout, size, outline]);

  const hidden = size === "row" ? 0 : Math.max(0, layout.sections.length - visibleSections);
  const hiddenNames = layout.sections.slice(layout.sections.length - hidden).join(" · ");

  let flowContent;
  if (layout.blank) flowContent = <p className="wt-note-lede wt-note-empty">Empty note</p>;
  else if (size === "row") flowContent = layout.deckHtml ? <p className="wt-note-deck" {...html(layout.deckHtml)} /> : null;
  else
    flowContent = (
      <>
        {layout.ledeHtml !== null ? <p className="wt-note-lede" {...html(layout.ledeHtml)} /> : null}
        {outline ? (
          <ol className="wt-note-outline">
            {layout.sections.map((section, index) => (
              <li key={index} data-section="">
                <span className="wt-note-outline-n">{index + 1}</span>
                <span className="wt-note-outline-t" {...html(section)} />
              </li>
            ))}
          </ol>
        ) : (
          renderMarkdownBlocks(layout.body.slice(0, MAX_BODY_BLOCKS))
        )}
      </>
    );

  return (
    <div className={`wt-note wt-note-${size}`}>
      <div className="wt-note-head">
        <div className="wt-note-title" {...html(layout.titleHtml)} />
      </div>
      <div className="wt-note-flow" ref={flow}>
        {flowContent}
      </div>
      {hidden > 0 ? (
        <div className="wt-note-more">
          + {hidden} more {hidden === 1 ? "section" : "sections"}
          {size === "large" || size === "xlarge" ? (
            <>
              {" "}
              <span aria-hidden="true">·</span> <span className="wt-note-more-names" {...html(hiddenNames)} />
            </>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
