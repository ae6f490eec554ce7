import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";
import { navigateTo, readQueryParam, replaceQueryParam, pushQueryParam, usePathSlugs, useQueryParam } from "../lib/urlState";
import { useEscapeLayer } from "../ui/escapeLayers";
import { useFlipOpen, type Box } from "../ui/useFlipOpen";
import { chordLabel, shortcutLabel } from "../ui/keymap";
import { HitGlyph, Highlighted } from "./HitParts";
import { hitKey, HIT_KINDS, type SearchHit } from "./searchHits";
import type { SearchPlace } from "./searchPlaces";
import { HitPeek, NewScenePeek } from "./SearchPeek";
import { useSearchSession } from "./searchSession";
import { GROUP_LABELS, hitTitle, hitWhere, staggerDelays } from "./searchText";
import { useSearchHits } from "./useSearchHits";

export type SearchSpotlightProps = {
  open: boolean;
  onClose: () => void;
  places: readonly SearchPlace[];
  onStartJob?: (text: string) => unknown;
  worldName?: string | null;
};

const SHEET_ITEM = { id: "search" };

// The spotlight grows out of the first "Search or ask" button that is on screen.
function triggerBox(): Box | null {
  for (const button of document.querySelectorAll<HTMLElement>(".search-trigger")) {
    const box = button.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) return box;
  }
  return null;
}

type Row = { type: "label"; key: string; label: string } | { type: "hit"; key: string; hit: SearchHit };

function rowsOf(hits: readonly SearchHit[], recent: boolean): Row[] {
  const rows: Row[] = [];
  for (const kind of HIT_KINDS) {
    const ofKind = hits.filter((hit) => hit.kind === kind);
    if (ofKind.length === 0) continue;
    rows.push({ type: "label", key: `label:${kind}`, label: recent ? "Recent" : GROUP_LABELS[kind] });
    for (const hit of ofKind) rows.push({ type: "hit", key: hitKey(hit), hit });
  }
  return rows;
}

export function SearchSpotlight({ open, onClose, places, onStartJob, worldName }: SearchSpotlightProps) {
  const [asset] = useQueryParam("asset");
  const covered = open && asset !== null;
  const here = usePathSlugs();
  const [text, setText] = useState(() => readQueryParam("q") ?? "");
  const [chosenKey, setChosenKey] = useState<string | null>(null);
  const [askChosen, setAskChosen] = useState(false);
  const [starting, setStarting] = useState(false);
  // Two presses can arrive before the page draws the first start's state.
  const startRunning = useRef(false);
  const field = useRef<HTMLInputElement>(null);

  const [opened, setOpened] = useState(0);
  const query = open ? text : "";
  const { hits, pending, rowsMs } = useSearchHits(query, places, { epoch: opened });
  const session = useSearchSession(open, { query, shown: hits, rowsMs });

  // A cell left open from before would cover the sheet at once: it goes first, as its own step back.
  const wasOpen = useRef(false);
  useLayoutEffect(() => {
    if (open && !wasOpen.current) {
      if (readQueryParam("asset") !== null) pushQueryParam("asset", null);
      setText(readQueryParam("q") ?? "");
      setChosenKey(null);
      setAskChosen(false);
      setOpened((n) => n + 1);
    }
    wasOpen.current = open;
  }, [open]);

  // Coming back from a cell opened over the search: the field again, with the text of the address.
  const wasCovered = useRef(false);
  useEffect(() => {
    if (wasCovered.current && !covered && open) setText(readQueryParam("q") ?? "");
    wasCovered.current = covered;
    if (open && !covered) field.current?.focus();
  }, [covered, open]);

  useEscapeLayer(open && !covered, onClose);
  useEffect(() => {
    if (!open) return;
    document.body.classList.add("sheet-open");
    return () => document.body.classList.remove("sheet-open");
  }, [open]);

  const trimmed = text.trim();
  const canAsk = !!onStartJob && trimmed !== "";
  const askSelected = canAsk && (askChosen || (hits.length === 0 && !pending));
  const selected = askSelected ? null : (hits.find((hit) => hitKey(hit) === chosenKey) ?? hits[0] ?? null);
  const selectedKey = selected ? hitKey(selected) : null;

  const openHit = (hit: SearchHit) => {
    session.picked(hit);
    const nav = hit.navigate;
    if (!nav) {
      onClose();
      return;
    }
    const setParams: Record<string, string | null> = { find: hit.match ? trimmed : null };
    if (nav.param) setParams[nav.param.name] = nav.param.value;
    // A cell opens over the search, so closing it comes back to these results.
    if (hit.kind !== "asset") Object.assign(setParams, { search: null, q: null });
    navigateTo({ worldSlug: nav.worldSlug, sceneSlug: nav.sceneSlug, setParams });
  };

  const startJob = async () => {
    if (!open || !canAsk || startRunning.current || !onStartJob) return;
    startRunning.current = true;
    session.startedJob();
    setStarting(true);
    try {
      await onStartJob(trimmed);
    } finally {
      startRunning.current = false;
      setStarting(false);
    }
  };

  const onType = (value: string) => {
    setText(value);
    setAskChosen(false);
    replaceQueryParam("q", value === "" ? null : value);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // The field keeps the focus while the card shrinks away, and by then the list shows the
    // recent places: a key pressed in that moment (a second Enter after a start) does nothing.
    if (!open) {
      event.preventDefault();
      return;
    }
    const index = selected ? hits.indexOf(selected) : -1;
    if (event.key === "ArrowDown") {
      event.preventDefault();
      if (askSelected) return;
      if (index === hits.length - 1 || hits.length === 0) {
        if (canAsk) setAskChosen(true);
        return;
      }
      setChosenKey(hitKey(hits[index + 1]));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      if (askSelected) {
        if (hits.length === 0) return;
        setAskChosen(false);
        setChosenKey(hitKey(hits[hits.length - 1]));
        return;
      }
      if (index > 0) setChosenKey(hitKey(hits[index - 1]));
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (event.metaKey || event.ctrlKey || askSelected) void startJob();
      else if (selected) openHit(selected);
    }
  };

  const { cardRef, rendered } = useFlipOpen(open ? SHEET_ITEM : null, triggerBox);
  if (!rendered) return null;

  const rows = rowsOf(hits, trimmed === "");
  const twoColumns = hits.length > 0 || canAsk;
  return (
    <>
      <div
        className={open && !covered ? "search-backdrop open" : "search-backdrop"}
        onClick={open && !covered ? onClose : undefined}
        aria-hidden="true"
      />
      <div
        ref={cardRef}
        role="dialog"
        aria-modal="true"
        aria-label="Search"
        aria-hidden={covered ? true : undefined}
        className={open ? "search-spotlight open" : "search-spotlight"}
      >
        <div className={pending ? "search-field pending" : "search-field"} aria-busy={pending}>
          <Magnifier />
          <input
            ref={field}
            type="text"
            value={text}
            placeholder={onStartJob ? "Search scenes, cells, jobs, messages, or ask" : "Search scenes, cells, jobs, messages"}
            autoComplete="off"
            spellCheck={false}
            aria-label="Search"
            onChange={(event) => onType(event.target.value)}
            onKeyDown={onKeyDown}
          />
          <kbd className="search-esc">esc</kbd>
        </div>
        {twoColumns ? (
          <div className="search-columns">
            <div className="search-left">
              {hits.length > 0 ? (
                <HitList rows={rows} selectedKey={selectedKey} query={trimmed} here={here} onHover={setChosenKey} onOpen={openHit} onHoverHit={() => setAskChosen(false)} />
              ) : (
                <EmptyState pending={pending} text={trimmed} />
              )}
              {canAsk ? (
                <button
                  type="button"
                  className={askSelected ? "search-ask selected" : "search-ask"}
                  onMouseEnter={() => setAskChosen(true)}
                  onClick={() => void startJob()}
                  aria-disabled={starting || undefined}
                >
                  <HitGlyph kind="job" size={24} />
                  <span className="search-ask-label">Start a job</span>
                  <span className="search-ask-text">{trimmed}</span>
                  <kbd>{chordLabel(askSelected ? "enter" : "mod+enter")}</kbd>
                </button>
              ) : null}
            </div>
            <div className="search-right">
              {askSelected ? <NewScenePeek text={trimmed} worldName={worldName} /> : selected ? <HitPeek hit={selected} query={trimmed} canAsk={canAsk} /> : null}
            </div>
          </div>
        ) : (
          <EmptyState pending={pending} text={trimmed} />
        )}
      </div>
    </>
  );
}

function Magnifier() {
  return (
    <svg className="search-magnifier" width="16" height="16" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden="true">
      <circle cx="11" cy="11" r="7" />
      <path d="m20 20-3.5-3.5" />
    </svg>
  );
}

function EmptyState({ pending, text }: { pending: boolean; text: string }) {
  if (pending) return <div className="search-empty" />;
  if (text !== "")
    return (
      <div className="search-empty">
        <p>{`Nothing matches “${text}”`}</p>
        {text.length < 3 ? <p className="muted">Messages are searched from three letters.</p> : null}
      </div>
    );
  return (
    <div className="search-empty">
      <p>Search everything you can reach</p>
      <p className="muted">{`↑↓ to move · ${chordLabel("enter")} to open · esc to close · ${shortcutLabel("palette")} from anywhere`}</p>
    </div>
  );
}

type HitListProps = {
  rows: Row[];
  selectedKey: string | null;
  query: string;
  here: { worldSlug: string | null; sceneSlug: string | null };
  onHover: (key: string) => void;
  onHoverHit: () => void;
  onOpen: (hit: SearchHit) => void;
};

function HitList({ rows, selectedKey, query, here, onHover, onHoverHit, onOpen }: HitListProps) {
  const list = useRef<HTMLDivElement>(null);
  const shownDelays = useRef<Map<string, number>>(new Map());
  const keys = rows.map((row) => row.key);
  const keyText = keys.join("\n");
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the key list's text stands for the list
  const delays = useMemo(() => staggerDelays(keys, shownDelays.current), [keyText]);
  useEffect(() => {
    shownDelays.current = delays;
  }, [delays]);

  const [bar, setBar] = useState<{ top: number; height: number; moves: number } | null>(null);
  useLayoutEffect(() => {
    const row = selectedKey ? list.current?.querySelector<HTMLElement>(`[data-hit-key="${CSS.escape(selectedKey)}"]`) : null;
    if (!row) {
      setBar(null);
      return;
    }
    row.scrollIntoView?.({ block: "nearest" });
    setBar((was) => (was && was.top === row.offsetTop && was.height === row.offsetHeight ? was : { top: row.offsetTop, height: row.offsetHeight, moves: (was?.moves ?? 0) + 1 }));
  }, [selectedKey, keyText]);

  const barStyle: CSSProperties | undefined = bar ? { transform: `translateY(${bar.top}px)`, height: bar.height } : undefined;
  return (
    <div className="search-list" ref={list} role="listbox" aria-label="Results">
      {/* The bar slides only from the second move, so it never flies in from the top. */}
      {bar ? <div className={bar.moves > 1 ? "search-bar sliding" : "search-bar"} style={barStyle} aria-hidden="true" /> : null}
      {rows.map((row) => {
        const style = { animationDelay: `${delays.get(row.key) ?? 0}ms` };
        if (row.type === "label")
          return (
            <div key={row.key} className="search-group" style={style}>
              {row.label}
            </div>
          );
        const { hit } = row;
        const isSelected = row.key === selectedKey;
        return (
          <div
            key={row.key}
            role="option"
            aria-selected={isSelected}
            data-hit-key={row.key}
            className={isSelected ? "search-row selected" : "search-row"}
            style={style}
            onMouseEnter={() => {
              onHoverHit();
              onHover(row.key);
            }}
            onClick={() => onOpen(hit)}
          >
            <HitGlyph kind={hit.kind} icon={hit.icon_name} tint={hit.tint} size={24} />
            <span className="search-row-text">
              <span className="search-row-title">
                <Highlighted text={hitTitle(hit)} query={query} />
              </span>
              {hit.match?.snippet ? (
                <span className="search-row-snippet">
                  <Highlighted text={hit.match.snippet} query={query} />
                </span>
              ) : null}
            </span>
            <span className="search-row-where">{hitWhere(hit, here)}</span>
          </div>
        );
      })}
    </div>
  );
}
