import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { SceneIcon } from "../icons/Icon";
import { typeInitials } from "../icons/iconFor";
import { anchorHashFor, openAppLink } from "../lib/addresses";
import { actionsApi } from "../lib/api/cells";
import { useResolvedTheme } from "../lib/appearance";
import { getServerBase, getSessionToken } from "../lib/server";
import type { Cell } from "../lib/types";
import { CellSettings } from "./CellSettings";
import { cellColor } from "../ui/colors";
import { DockEdge } from "../ui/DockEdge";
import { closeTopLayer } from "../ui/escapeLayers";
import { chordLabel, displayChords, findBinding, useKeyBinding } from "../ui/keymap";
import { SheetCloseButton } from "../ui/SheetCard";
import { useFlipOpen } from "../ui/useFlipOpen";
import { useSheetLayer } from "../ui/useSheetLayer";
import type { Anchor } from "../conversationModel/anchors";
import { AssetExperienceFrame } from "./AssetExperienceFrame";
import { useCanvasLanguage } from "./canvasLanguage";
import { cellFrameUrl, isFramedCell, keepsOwnNavigation, withQueryParam } from "./cellFrame";
import { CellContext } from "./CellContext";
import { CellMenu, type CellMenuActions } from "./CellMenu";
import { sizeForSpan } from "./cellSize";
import { CellToolbar } from "./CellToolbar";
import { CellTurn } from "./CellTurn";
import { hasExperience, isFindableCell, isNoteCell } from "./experiences";
import { FindBar, FindRail } from "./FindBar";
import { useFrameChrome, useFrameLinks, type FrameInsets } from "./frameChrome";
import { FRAME_SANDBOX, postToFrame } from "./frameMessages";
import { CellDataView, detailOfEntry, ItemDetail, titleOfEntry } from "./sheetViews";
import { useCellFind, useFrameFind, usePageFind, type CellFind } from "./useCellFind";
import { useCellToolbar } from "./useCellToolbar";
import { useCellContextValue } from "./useCellContextValue";
import { useDockToggle } from "./useDockToggle";
import { FromService } from "../ui/FromService";

/** What the scene page tells the sheet about the job column beside it. */
export type SheetConversation = { shown: boolean; hasJob: boolean; selected: number; show: () => void };

export type CellSheetProps = {
  asset: Cell | null;
  onClose: () => void;
  menuFor?: (cell: Cell) => CellMenuActions;
  selection?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
  readOnly?: boolean;
  sceneId?: string | null;
  onNoteSaved?: () => void;
  onAssetChanged?: () => void;
  autoFocusNote?: boolean;
  onNoteExitEmpty?: () => void;
  onNoteContentChange?: (content: string, name: string) => void;
  conversation?: SheetConversation;
  turned?: boolean;
  onToggleSettings?: () => void;
  onSettingsChanged?: () => void;
};

const openLink = (address: string) => void openAppLink(address);
const NO_INSETS: FrameInsets = { top: 0, right: 0 };

/** The room the floating actions take over a framed page, kept as they resize. */
function useChromeInsets(chrome: HTMLElement | null): FrameInsets {
  const [insets, setInsets] = useState<FrameInsets>(NO_INSETS);
  useLayoutEffect(() => {
    const parent = chrome?.offsetParent as HTMLElement | null | undefined;
    if (!chrome || !parent) {
      setInsets(NO_INSETS);
      return;
    }
    const measure = () => {
      const top = Math.round(2 * chrome.offsetTop + chrome.offsetHeight);
      const right = Math.round(parent.clientWidth - chrome.offsetLeft + 6);
      setInsets((was) => (was.top === top && was.right === right ? was : { top, right }));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(chrome);
    observer.observe(parent);
    return () => observer.disconnect();
  }, [chrome]);
  return insets;
}

function SheetFrame({ cell, find, insets, onItems }: { cell: Cell; find: CellFind; insets: FrameInsets; onItems: (chrome: ReturnType<typeof useFrameChrome> | null) => void }) {
  const frame = useRef<HTMLIFrameElement>(null);
  const theme = useResolvedTheme();
  const base = withQueryParam(cellFrameUrl(cell, { serverBaseUrl: getServerBase(), authToken: getSessionToken(), theme }), "chrome", "host");
  const src = base.includes("#") ? base : base + anchorHashFor(cell.id);
  const [loadedSrc, setLoadedSrc] = useState<string | null>(null);
  const announced = useFrameChrome(frame, { src, insets });
  // One record per change of what the page announced, so handing it up does not render forever.
  const chrome = useMemo(() => announced, [announced.items, announced.invoke, announced.announce]); // eslint-disable-line react-hooks/exhaustive-deps
  const links = useFrameLinks(frame, keepsOwnNavigation(cell) ? null : openLink);
  const [language] = useCanvasLanguage(cell.id);
  useFrameFind(find, frame);
  const latestLanguage = useRef(language);
  latestLanguage.current = language;
  useEffect(() => postToFrame(frame.current, { type: "tovrel:setTranslate", lang: language }), [language]);
  useEffect(() => {
    onItems(chrome);
  }, [chrome, onItems]);
  useEffect(() => () => onItems(null), [onItems]);
  const loaded = loadedSrc === src;
  return (
    <>
      {loaded ? null : <div className="webview-loading" />}
      <iframe
        key={src}
        ref={frame}
        className={loaded ? "sheet-webview-iframe painted" : "sheet-webview-iframe"}
        src={src}
        title={cell.name}
        sandbox={FRAME_SANDBOX}
        allow="clipboard-read; clipboard-write; fullscreen"
        referrerPolicy="no-referrer"
        onLoad={() => {
          setLoadedSrc(src);
          postToFrame(frame.current, { type: "tovrel:setTranslate", lang: latestLanguage.current });
          chrome.announce();
          links.announce();
        }}
      />
    </>
  );
}

function PageView({ find, children }: { find: CellFind; children: ReactNode }) {
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  usePageFind(find, root);
  return (
    <div ref={setRoot} className="asset-sheet-page">
      {children}
    </div>
  );
}

function AskButton({ conversation }: { conversation: SheetConversation }) {
  const label = conversation.hasJob ? "Back to job" : conversation.selected > 0 ? `Ask about ${conversation.selected} selected` : "Ask";
  const chords = displayChords(findBinding("job.new"));
  return (
    <button type="button" className="asset-ask" title={conversation.hasJob ? "Show the job beside this" : "New job about this"} onClick={conversation.show}>
      {label}
      {conversation.hasJob ? null : (
        <>
          {" "}
          <kbd className="asset-ask-key">{chordLabel(chords[chords.length - 1])}</kbd>
        </>
      )}
    </button>
  );
}

/** The sheet's own changes to the page's menu: leaving the sheet first, and settings turning it round. */
function sheetActions(actions: CellMenuActions, onClose: () => void, onToggleSettings: (() => void) | undefined): CellMenuActions {
  const closingFirst = (handler: ((cell: Cell) => void) | undefined) =>
    handler &&
    ((cell: Cell) => {
      onClose();
      handler(cell);
    });
  const next: CellMenuActions = {
    ...actions,
    onRemove: closingFirst(actions.onRemove),
    onOpenHistory: closingFirst(actions.onOpenHistory),
  };
  if (next.onEditAsset && onToggleSettings) next.onEditAsset = () => onToggleSettings();
  return next;
}

export function CellSheet(props: CellSheetProps) {
  const { asset, onClose, menuFor, selection = [], onToggleAnchor, readOnly = false, sceneId = null, conversation, turned = false, onToggleSettings } = props;
  const open = asset !== null;
  const { cardRef, rendered } = useFlipOpen(asset);
  const dock = useDockToggle(open);
  const setCard = useCallback(
    (element: HTMLElement | null) => {
      cardRef(element);
      dock.ref(element);
    },
    [cardRef, dock],
  );
  const cell = rendered;
  const [detail, setDetail] = useState<unknown>(null);
  const [detailFor, setDetailFor] = useState<string | null>(asset?.id ?? null);
  if ((asset?.id ?? null) !== detailFor) {
    setDetailFor(asset?.id ?? null);
    setDetail(null);
  }
  const [frameChrome, setFrameChrome] = useState<ReturnType<typeof useFrameChrome> | null>(null);
  const [chromeElement, setChromeElement] = useState<HTMLElement | null>(null);
  const insets = useChromeInsets(chromeElement);
  const find = useCellFind(open ? asset.id : null, open && isFindableCell(asset));

  useSheetLayer(open, () => (detail !== null ? setDetail(null) : onClose()));
  useKeyBinding("sheet.settings", () => onToggleSettings?.(), open && onToggleSettings !== undefined);
  useKeyBinding("sheet.close", () => void closeTopLayer(), open);

  const context = useCellContextValue(sceneId);

  const changed = useRef(props.onAssetChanged);
  changed.current = props.onAssetChanged;
  const cellId = cell?.id;
  const runAction = useMemo(
    () =>
      cellId && !readOnly
        ? (actionId: string) => actionsApi.run(cellId, actionId, { sceneId: sceneId ?? undefined }).then(() => changed.current?.())
        : null,
    [cellId, readOnly, sceneId],
  );
  const toolbar = useCellToolbar({ asset: cell ?? { id: "", type: "", name: "" }, page: frameChrome, runAction });

  if (!cell) return null;
  const drilled = detail !== null;
  const framed = isFramedCell(cell) && !drilled;
  const experience = hasExperience(cell) && !drilled;
  const docked = dock.alt;
  const size = sizeForSpan(Number(cell.view_config?.widget_size ?? 1) || 1, Number(cell.view_config?.widget_rows ?? 1) || 1);
  const titleHidden = Boolean(cell.view_config?.hide_title);
  const actions = menuFor && !drilled ? sheetActions(menuFor(cell), onClose, onToggleSettings) : null;
  if (actions) delete actions.onOpen;

  const actionButtons = (
    <div className="asset-sheet-actions">
      <span className="asset-sheet-toolbar" role="toolbar" aria-label="Cell toolbar">
        <CellToolbar toolbar={toolbar} buttonClassName="job-sheet-popout" />
      </span>
      {actions ? <CellMenu asset={cell} currentSize={size} actions={actions} /> : null}
      {conversation ? null : (
        <button
          type="button"
          className="job-sheet-popout"
          title={docked ? "Show full size" : "Dock to sidebar"}
          aria-label={docked ? "Show full size" : "Dock to sidebar"}
          aria-pressed={docked}
          onClick={dock.toggle}
        />
      )}
      <SheetCloseButton onClose={onClose} />
    </div>
  );

  let front: ReactNode;
  if (drilled) {
    front = <ItemDetail item={detailOfEntry(detail)} />;
  } else if (experience) {
    front = (
      <AssetExperienceFrame
        asset={cell}
        size="fullscreen"
        readOnly={readOnly || !sceneId}
        chromeInset={{ top: 8, bottom: 48 }}
        autoFocus={props.autoFocusNote}
        onSaved={props.onNoteSaved}
        onChange={(next, name) => {
          if (typeof next.content === "string") props.onNoteContentChange?.(next.content, name ?? cell.name);
        }}
        onExit={({ empty }) => {
          if (empty && isNoteCell(cell)) props.onNoteExitEmpty?.();
        }}
        onFindTarget={isNoteCell(cell) ? find.attach : undefined}
        onFindResult={find.report}
        onFindOpen={find.open}
      />
    );
  } else if (framed) {
    front = (
      <FromService>
        <SheetFrame cell={cell} find={find} insets={insets} onItems={setFrameChrome} />
      </FromService>
    );
  } else {
    front = (
      <PageView find={find}>
        <CellDataView cell={cell} selection={selection} onToggleAnchor={onToggleAnchor} onOpenItem={setDetail} />
      </PageView>
    );
  }

  return (
    <>
      {docked ? null : <div className={open ? "sheet-backdrop open" : "sheet-backdrop"} onClick={onClose} aria-hidden="true" />}
      <aside
        ref={setCard}
        className={`asset-sheet ${docked ? "asset-sheet-docked" : "asset-sheet-zoom"}${open ? " open" : ""}`}
        role="dialog"
        aria-modal={docked ? undefined : true}
        aria-hidden={open ? undefined : true}
        aria-label={cell.name}
      >
        <DockEdge open={open && docked} onCollapse={onClose} />
        {framed ? (
          <div ref={setChromeElement} className="asset-sheet-chrome">
            {actionButtons}
          </div>
        ) : (
          <header className={titleHidden ? "asset-sheet-head no-title" : "asset-sheet-head"}>
            <div className="asset-sheet-titles">
              {drilled ? (
                <>
                  <button type="button" className="asset-sheet-back" aria-label="Back" onClick={() => setDetail(null)}>
                    ‹
                  </button>
                  <h2 className="asset-sheet-name">{titleOfEntry(detail)}</h2>
                </>
              ) : titleHidden ? null : (
                <>
                  <span className="asset-sheet-glyph" style={{ color: cellColor(cell) }}>
                    {cell.icon ? <SceneIcon name={cell.icon} /> : <span className="asset-sheet-glyph-initials">{typeInitials(cell.type)}</span>}
                  </span>
                  <h2 className="asset-sheet-name" title={cell.description ?? undefined}>
                    {cell.name}
                  </h2>
                </>
              )}
            </div>
            {find.query !== null && !turned ? <FindBar find={find} /> : null}
            {actionButtons}
          </header>
        )}
        <div className={experience ? "asset-sheet-body asset-sheet-body-note" : "asset-sheet-body"}>
          <CellContext.Provider value={context}>
            <CellTurn
              turned={turned}
              flow={!framed && !experience}
              front={front}
              settings={() => (
                <CellSettings
                  asset={cell}
                  sceneId={sceneId ?? ""}
                  actions={menuFor ? sheetActions(menuFor(cell), onClose, undefined) : undefined}
                  open={turned}
                  onChanged={props.onSettingsChanged}
                  onDone={() => onToggleSettings?.()}
                />
              )}
            />
          </CellContext.Provider>
          {turned ? null : <FindRail find={find} />}
        </div>
        {conversation && !conversation.shown ? <AskButton conversation={conversation} /> : null}
      </aside>
    </>
  );
}
