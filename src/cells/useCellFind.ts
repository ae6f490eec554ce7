import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { readQueryParam, replaceQueryParam } from "../lib/urlState";
import { useEscapeLayer } from "../ui/escapeLayers";
import { useKeyBinding } from "../ui/keymap";
import { postToFrame, useFrameMessages } from "./frameMessages";
import { createPageFinder, readFindReport, type FindResult, type FindTarget } from "./pageFinder";

// One find state per sheet. Its target is whatever view of the cell is shown: the sheet's own
// view (searched in the page), a framed page or a note's experience (each searches itself).

export const UNREACHABLE_AFTER_MS = 1_500;
const REFRESH_QUIET_MS = 200;

export type { FindTarget };

export type CellFind = {
  query: string | null;
  result: FindResult | null;
  unreachable: boolean;
  open: () => void;
  close: () => void;
  setQuery: (text: string) => void;
  step: (by: number) => void;
  attach: (target: FindTarget | null) => void;
  report: (result: FindResult) => void;
};

const isBlank = (query: string | null) => query === null || query.trim() === "";

export function findCountLabel({ query, result, unreachable }: Pick<CellFind, "query" | "result" | "unreachable">): string {
  if (isBlank(query)) return "";
  if (result) return result.count === 0 ? "No matches" : `${result.at + 1}/${result.count}`;
  return unreachable ? "Can't search this view" : "";
}

export function useCellFind(cellId: string | null, findable: boolean): CellFind {
  const [query, setQueryState] = useState<string | null>(() => readQueryParam("find"));
  const [fromAddress, setFromAddress] = useState(() => readQueryParam("find") !== null);
  const [result, setResult] = useState<FindResult | null>(null);
  const [unreachable, setUnreachable] = useState(false);
  const target = useRef<FindTarget | null>(null);
  const queryNow = useRef(query);
  queryNow.current = query;
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const hadCell = useRef(cellId !== null);

  useEffect(() => {
    const fromParam = cellId ? readQueryParam("find") : null;
    setQueryState(fromParam);
    setFromAddress(fromParam !== null);
    setResult(null);
    setUnreachable(false);
    if (!cellId && hadCell.current) replaceQueryParam("find", null);
    hadCell.current = cellId !== null;
  }, [cellId]);

  useEffect(() => {
    target.current?.find(query ?? "");
    setUnreachable(false);
    clearTimeout(timer.current);
    if (isBlank(query)) setResult(null);
    else timer.current = setTimeout(() => setUnreachable(true), UNREACHABLE_AFTER_MS);
    return () => clearTimeout(timer.current);
  }, [query]);

  const setQuery = useCallback(
    (text: string) => {
      setQueryState(text);
      replaceQueryParam("find", text);
      if (fromAddress) replaceQueryParam("q", text);
    },
    [fromAddress],
  );

  const open = useCallback(() => {
    setQueryState((current) => current ?? "");
    requestAnimationFrame(() => {
      const input = document.querySelector<HTMLInputElement>(".cell-find input");
      input?.focus();
      input?.select();
    });
  }, []);

  const close = useCallback(() => {
    setQueryState(null);
    setFromAddress(false);
    replaceQueryParam("find", null);
  }, []);

  const attach = useCallback((next: FindTarget | null) => {
    target.current = next;
    if (next && !isBlank(queryNow.current)) next.find(queryNow.current ?? "");
  }, []);

  const report = useCallback((next: FindResult) => {
    clearTimeout(timer.current);
    setUnreachable(false);
    setResult(next);
  }, []);

  const step = useCallback((by: number) => target.current?.step(by), []);

  useKeyBinding("sheet.find", open, cellId !== null && findable);
  // Escape closes find before the sheet, unless the address opened it (then it closes the sheet).
  useEscapeLayer(cellId !== null && findable && query !== null && !fromAddress, close);

  return { query, result, unreachable, open, close, setQuery, step, attach, report };
}

/** Searches the view inside `root` in the page while it is shown. */
export function usePageFind(find: CellFind, root: Element | null): void {
  const { attach, report } = find;
  useEffect(() => {
    if (!root) return;
    const finder = createPageFinder(root.ownerDocument, () => root);
    attach({
      find: (query) => {
        const result = finder.find(query);
        if (query.trim()) report(result);
      },
      step: (by) => report(finder.step(by)),
    });
    let quiet: ReturnType<typeof setTimeout> | undefined;
    const observer = new MutationObserver(() => {
      clearTimeout(quiet);
      quiet = setTimeout(() => {
        if (readQueryParam("find") !== null) report(finder.refresh());
      }, REFRESH_QUIET_MS);
    });
    observer.observe(root, { childList: true, subtree: true, characterData: true });
    return () => {
      observer.disconnect();
      clearTimeout(quiet);
      finder.find("");
      attach(null);
    };
  }, [root, attach, report]);
}

/** A framed page searches itself; the client hosts the bar and relays the query and steps. */
export function useFrameFind(find: CellFind, frame: RefObject<HTMLIFrameElement | null>): void {
  const { attach, report, open } = find;
  useFrameMessages(frame, (data) => {
    if (data.type === "tovrel:find-ready") {
      postToFrame(frame.current, { type: "tovrel:find-host" });
      attach({
        find: (q) => postToFrame(frame.current, { type: "tovrel:find", q }),
        step: (by) => postToFrame(frame.current, { type: "tovrel:find-step", by }),
      });
    } else if (data.type === "tovrel:find-result") report(readFindReport(data));
    else if (data.type === "tovrel:find-open") open();
  });
  useEffect(() => () => attach(null), [attach]);
}
