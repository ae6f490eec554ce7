// Find in the sheet's own view of a cell: matches collected from the view's text, painted with the
// platform's custom text highlights (only the current table row is marked where there are none),
// and the current match scrolled to a little above the middle of its scroll container.

export const MAX_MATCHES = 1_000;
export const MAX_POSITIONS = 300;
const SCROLL_AT = 0.38;
const STYLE_ID = "tovrel-find-style";
const FIND_STYLE =
  "::highlight(tovrel-find){background-color:rgba(240,165,0,.28)}::highlight(tovrel-find-now){background-color:#f0a500;color:#17150f}tr[data-tovrel-find-now]>td{background:rgba(240,165,0,.08)}";
const ROW_MARK = "data-tovrel-find-now";
const SKIPPED = new Set(["SCRIPT", "STYLE", "NOSCRIPT"]);

export type FindResult = { count: number; at: number; positions: number[] };
export type FindTarget = { find: (query: string) => void; step: (by: number) => void };

const numberOr0 = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** A report from a framed page or an experience; missing members read as 0, 0 and none. */
export function readFindReport(data: Record<string, unknown>): FindResult {
  return {
    count: numberOr0(data.count),
    at: numberOr0(data.at),
    positions: Array.isArray(data.positions) ? data.positions.filter((p): p is number => typeof p === "number") : [],
  };
}

export type PageFinder = { find: (query: string) => FindResult; step: (by: number) => FindResult; refresh: () => FindResult };

type HighlightRegistry = { set(name: string, value: unknown): void; delete(name: string): void };
type HighlightConstructor = new (...ranges: Range[]) => unknown;

function highlights(doc: Document): { registry: HighlightRegistry; Highlight: HighlightConstructor } | null {
  const view = doc.defaultView as (Window & { CSS?: { highlights?: HighlightRegistry }; Highlight?: HighlightConstructor }) | null;
  const registry = view?.CSS?.highlights;
  return registry && view?.Highlight ? { registry, Highlight: view.Highlight } : null;
}

export function createPageFinder(doc: Document, root: () => Element | null): PageFinder {
  if (!doc.getElementById(STYLE_ID)) {
    const style = doc.createElement("style");
    style.id = STYLE_ID;
    style.textContent = FIND_STYLE;
    doc.head.append(style);
  }
  const paintApi = highlights(doc);
  let query = "";
  let ranges: Range[] = [];
  let index = 0;
  let scrolled = false;
  let markedRow: Element | null = null;

  const collect = () => {
    ranges = [];
    const top = root();
    if (!query || !top) return;
    const hidden = new Map<Element, boolean>();
    const isHidden = (element: Element | null): boolean => {
      if (!element || element === top.parentElement) return false;
      const known = hidden.get(element);
      if (known !== undefined) return known;
      const answer =
        SKIPPED.has(element.tagName) ||
        doc.defaultView?.getComputedStyle(element).display === "none" ||
        (element !== top && isHidden(element.parentElement));
      hidden.set(element, answer);
      return answer;
    };
    const walker = doc.createTreeWalker(top, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node && ranges.length < MAX_MATCHES; node = walker.nextNode()) {
      if (isHidden(node.parentElement)) continue;
      const text = (node.nodeValue ?? "").toLowerCase();
      for (let at = text.indexOf(query); at !== -1 && ranges.length < MAX_MATCHES; at = text.indexOf(query, at + query.length)) {
        const range = doc.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + query.length);
        ranges.push(range);
      }
    }
  };

  const paint = () => {
    const current = ranges[index];
    const row = current ? (current.startContainer.parentElement?.closest("tr") ?? null) : null;
    if (markedRow !== row) {
      markedRow?.removeAttribute(ROW_MARK);
      row?.setAttribute(ROW_MARK, "");
      markedRow = row;
    }
    if (!paintApi) return;
    if (ranges.length) paintApi.registry.set("tovrel-find", new paintApi.Highlight(...ranges));
    else paintApi.registry.delete("tovrel-find");
    if (current) paintApi.registry.set("tovrel-find-now", new paintApi.Highlight(current));
    else paintApi.registry.delete("tovrel-find-now");
  };

  // Where a platform cannot measure a range, its text's element stands in for it.
  const rangeTop = (range: Range): number =>
    typeof range.getBoundingClientRect === "function"
      ? range.getBoundingClientRect().top
      : (range.startContainer.parentElement?.getBoundingClientRect().top ?? 0);

  const containerOf = (range: Range): Element => {
    for (let element = range.startContainer.parentElement; element; element = element.parentElement) {
      const overflow = doc.defaultView?.getComputedStyle(element).overflowY;
      if ((overflow === "auto" || overflow === "scroll") && element.scrollHeight > element.clientHeight + 1) return element;
    }
    return doc.scrollingElement ?? doc.documentElement;
  };

  const containerBox = (container: Element) =>
    container === doc.scrollingElement ? { top: 0, height: doc.defaultView?.innerHeight ?? 0 } : container.getBoundingClientRect();

  const scroll = (behavior: ScrollBehavior) => {
    const current = ranges[index];
    if (!current) return;
    const container = containerOf(current);
    const box = containerBox(container);
    const top = container.scrollTop + rangeTop(current) - box.top - SCROLL_AT * box.height;
    container.scrollTo?.({ top, behavior });
  };

  const report = (): FindResult => {
    const positions = ranges.slice(0, MAX_POSITIONS).map((range) => {
      const container = containerOf(range);
      return (rangeTop(range) - containerBox(container).top + container.scrollTop) / Math.max(container.scrollHeight, 1);
    });
    return { count: ranges.length, at: index, positions };
  };

  const prefersLessMotion = () => doc.defaultView?.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;

  return {
    find(text) {
      query = text.trim().toLowerCase();
      index = 0;
      scrolled = false;
      collect();
      paint();
      if (ranges.length) {
        scroll("instant");
        scrolled = true;
      }
      return report();
    },
    step(by) {
      if (ranges.length) {
        index = (index + by + ranges.length) % ranges.length;
        paint();
        scroll(prefersLessMotion() ? "instant" : "smooth");
      }
      return report();
    },
    refresh() {
      collect();
      if (index >= ranges.length) index = 0;
      paint();
      if (!scrolled && ranges.length) {
        scroll("instant");
        scrolled = true;
      }
      return report();
    },
  };
}
