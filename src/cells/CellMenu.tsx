import {
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type ReactNode,
  type RefObject,
} from "react";
import { createPortal, flushSync } from "react-dom";
import { openExternal } from "../lib/openExternal";
import type { Cell } from "../lib/types";
import { useEscapeLayer } from "../ui/escapeLayers";
import { shortcutLabel } from "../ui/keymap";
import { useCanvasLanguage, useLanguageOptions } from "./canvasLanguage";
import { isWebviewCell } from "./cellFrame";
import { cellOutsideUrl, inLayer, isHiddenFromShareLink, isInPersonalLayer, isTitleHidden, updatedTimeOf } from "./cellFacts";
import { useCellContext } from "./CellContext";
import { CELL_SIZE_NAMES, CELL_SIZES, type CellSize } from "./cellSize";
import { MenuIcon, type MenuIconName } from "./menuIcons";
import { distanceToBox, placePopup, placeSubmenu } from "./menuPlacement";

/** A layer a cell can be moved to, as the scene's layers offer it. */
export type LayerDestination = { value: string | null; kind: string; label: string; detail?: string | null };

/** The commands a page offers for a cell; a missing member hides its entry. */
export type CellMenuActions = {
  onOpen?: (cell: Cell) => void;
  onEditAsset?: (cell: Cell) => void;
  onDownloadPdf?: (cell: Cell) => Promise<unknown>;
  onDownloadData?: (cell: Cell) => Promise<unknown>;
  onShare?: (cell: Cell) => void;
  onOpenHistory?: (cell: Cell) => void;
  onShareByLink?: (cell: Cell) => void;
  onResetShareLink?: (cell: Cell) => void;
  onUnshareLink?: (cell: Cell) => void;
  onTransferAsset?: (cell: Cell, sceneId: string, mode: "copy" | "move") => void;
  transferTargets?: { id: string; name: string }[];
  onResize?: (cell: Cell, size: CellSize) => void;
  onMoveToEdge?: (cell: Cell, toTop: boolean) => void;
  canMoveToTop?: boolean;
  canMoveToBottom?: boolean;
  onToggleInteractive?: (cell: Cell, on: boolean) => void;
  onToggleHideTitle?: (cell: Cell, hide: boolean) => void;
  onToggleShareHidden?: (cell: Cell, hide: boolean) => void;
  onMoveLayer?: (cell: Cell, value: string | null) => void;
  layerDestinations?: LayerDestination[];
  onRemove?: (cell: Cell) => void;
};

export type CellMenuProps = {
  asset: Cell;
  currentSize: CellSize;
  actions: CellMenuActions;
  variant?: "default" | "tile";
};

// Popups live in the body so that no tile or sheet clips them; they keep the colours of where they came from.
const WIDGET_COLOURS = [
  "--sw-bg",
  "--sw-surface",
  "--sw-elevated",
  "--sw-border",
  "--sw-text",
  "--sw-muted",
  "--sw-dim",
  "--sw-accent",
  "--sw-accent-blue",
  "--sw-success",
  "--sw-danger",
  "--sw-warning",
  "--sw-on-accent",
];
const LAYER_SELECTOR = "[data-ctx-menu-layer]";
const CLIPPING: [string, (value: string) => boolean][] = [
  ["overflow-x", (v) => v !== "" && v !== "visible"],
  ["overflow-y", (v) => v !== "" && v !== "visible"],
  ...["transform", "filter", "backdrop-filter", "-webkit-backdrop-filter", "perspective", "clip-path", "mask-image", "contain"].map(
    (property): [string, (value: string) => boolean] => [property, (v) => v !== "" && v !== "none"],
  ),
  ["container-type", (v) => v !== "" && v !== "normal"],
];
export const SUBMENU_CLOSE_MS = 250;
const COPIED_MS = 1_200;

/** Warns, once per placement, about an ancestor style that would clip a popup painted inside it. */
function reportClipping(popup: HTMLElement, layer: HTMLElement | null): void {
  const stop = layer ?? document.body;
  for (let node = popup.parentElement; node && node !== stop; node = node.parentElement) {
    const style = getComputedStyle(node);
    for (const [property, clips] of CLIPPING) {
      const value = style.getPropertyValue(property);
      if (!clips(value)) continue;
      const classes = [...node.classList].map((name) => `.${name}`).join("");
      console.error(
        `[ctx-menu] .${popup.classList[0] ?? ""} sits inside ${node.tagName.toLowerCase()}${classes}, whose ${property}: ${value} can clip it. Paint it in the menu layer instead (see Flyout).`,
      );
      return;
    }
  }
}

const LayerElement = createContext<HTMLElement | null>(null);

export type MenuLayerProps = {
  anchorRef: RefObject<HTMLElement | null>;
  variant?: "default" | "tile";
  className?: string;
  role?: string;
  ariaModal?: boolean;
  ariaLabel?: string;
  children?: ReactNode;
};

export function MenuLayer({ anchorRef, variant = "default", className, role, ariaModal, ariaLabel, children }: MenuLayerProps) {
  const [layer, setLayer] = useState<HTMLDivElement | null>(null);
  const popup = useRef<HTMLDivElement>(null);
  const [colours, setColours] = useState<CSSProperties>({});
  const [place, setPlace] = useState<CSSProperties | null>(null);

  useLayoutEffect(() => {
    const anchor = anchorRef.current;
    const element = popup.current;
    if (!anchor || !element) return;
    const computed = getComputedStyle(anchor);
    const vars: Record<string, string> = {};
    for (const name of WIDGET_COLOURS) {
      const value = computed.getPropertyValue(name).trim();
      if (value) vars[name] = value;
    }
    setColours(vars);
    reportClipping(element, layer);
    const animation = element.style.animation;
    element.style.animation = "none";
    const width = element.offsetWidth;
    const height = element.offsetHeight;
    element.style.animation = animation;
    const spot = placePopup(anchor.getBoundingClientRect(), width, height, { width: window.innerWidth, height: window.innerHeight });
    setPlace({
      position: "fixed",
      left: spot.left,
      top: spot.top,
      transformOrigin: spot.origin,
      ...(spot.maxHeight !== undefined ? { maxHeight: spot.maxHeight, overflowY: "auto" } : {}),
    });
    // Placed once: a popup that follows its anchor around would jump under the pointer.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [layer]);

  useEffect(() => {
    if (place) popup.current?.querySelector<HTMLElement>("[data-autofocus]")?.focus();
  }, [place]);

  return createPortal(
    <div
      ref={setLayer}
      className={`sw-widgets ctx-menu ctx-menu-layer${variant === "tile" ? " ctx-menu-on-tile" : ""}`}
      data-ctx-menu-layer=""
      style={colours}
    >
      <div
        ref={popup}
        className={className}
        role={role}
        aria-modal={ariaModal || undefined}
        aria-label={ariaLabel}
        style={place ?? { position: "fixed", left: 0, top: 0, visibility: "hidden" }}
      >
        <LayerElement.Provider value={layer}>{children}</LayerElement.Provider>
      </div>
    </div>,
    document.body,
  );
}

const insideLayer = (target: EventTarget | null) => target instanceof Element && target.closest(LAYER_SELECTOR) !== null;

/** Closes an open popup on a press elsewhere, Escape, a scroll outside the menu layers or a resize. */
export function usePopoverDismiss(open: boolean, anchor: HTMLElement | null, close: () => void): void {
  const latest = useRef(close);
  latest.current = close;
  useEscapeLayer(open, close);
  useEffect(() => {
    if (!open) return;
    const press = (event: MouseEvent) => {
      const target = event.target as Node | null;
      if (target && anchor?.contains(target)) return;
      if (insideLayer(event.target)) return;
      latest.current();
    };
    const scroll = (event: Event) => {
      if (!insideLayer(event.target)) latest.current();
    };
    const resize = () => latest.current();
    document.addEventListener("mousedown", press, true);
    document.addEventListener("scroll", scroll, true);
    window.addEventListener("resize", resize);
    return () => {
      document.removeEventListener("mousedown", press, true);
      document.removeEventListener("scroll", scroll, true);
      window.removeEventListener("resize", resize);
    };
  }, [open, anchor]);
}

export function Submenu({ label, icon, trailing, children }: { label: string; icon?: MenuIconName; trailing?: string; children: ReactNode }) {
  const layer = useContext(LayerElement);
  const row = useRef<HTMLDivElement>(null);
  const flyout = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<CSSProperties | null>(null);
  const leaving = useRef<{ timer: ReturnType<typeof setTimeout>; nearest: number; move: (event: PointerEvent) => void } | null>(null);

  const stopLeaving = () => {
    if (!leaving.current) return;
    clearTimeout(leaving.current.timer);
    document.removeEventListener("pointermove", leaving.current.move);
    leaving.current = null;
  };
  useEffect(() => stopLeaving, []);

  const show = () => {
    stopLeaving();
    setOpen(true);
  };
  const leave = (event: { clientX: number; clientY: number }) => {
    stopLeaving();
    const box = flyout.current?.getBoundingClientRect();
    if (!box) {
      setOpen(false);
      return;
    }
    const closeLater = () => setTimeout(() => {
      stopLeaving();
      setOpen(false);
    }, SUBMENU_CLOSE_MS);
    const state = { timer: closeLater(), nearest: distanceToBox(event.clientX, event.clientY, box), move: (_: PointerEvent) => {} };
    // Heading for the flyout keeps it open; drifting away lets the timer run out.
    state.move = (move: PointerEvent) => {
      const distance = distanceToBox(move.clientX, move.clientY, box);
      if (distance >= state.nearest) return;
      state.nearest = distance;
      clearTimeout(state.timer);
      state.timer = closeLater();
    };
    document.addEventListener("pointermove", state.move);
    leaving.current = state;
  };

  useLayoutEffect(() => {
    if (!open) {
      setPlace(null);
      return;
    }
    const element = flyout.current;
    const anchor = row.current;
    if (!element || !anchor) return;
    const spot = placeSubmenu(anchor.getBoundingClientRect(), element.offsetWidth, element.offsetHeight, {
      width: window.innerWidth,
      height: window.innerHeight,
    });
    setPlace({ position: "fixed", left: spot.left, top: spot.top, ...(spot.maxWidth !== undefined ? { maxWidth: spot.maxWidth } : {}) });
  }, [open]);

  const flyoutElement = open ? (
    <div
      ref={flyout}
      className="ctx-menu-flyout"
      role="menu"
      aria-label={label}
      style={place ?? { position: "fixed", left: 0, top: 0, visibility: "hidden" }}
      onPointerEnter={show}
      onPointerLeave={leave}
    >
      {children}
    </div>
  ) : null;

  return (
    <div ref={row} className="ctx-menu-sub" onPointerEnter={show} onPointerLeave={leave}>
      <button type="button" className={open ? "ctx-menu-item open" : "ctx-menu-item"} role="menuitem" aria-haspopup="menu" aria-expanded={open} onClick={show}>
        {icon ? <MenuIcon name={icon} /> : null}
        <span className="ctx-menu-label">{label}</span>
        {trailing ? <span className="ctx-menu-trailing ctx-menu-trail">{trailing}</span> : null}
        <span className="ctx-menu-caret ctx-menu-trail">›</span>
      </button>
      {flyoutElement ? (layer ? createPortal(flyoutElement, layer) : flyoutElement) : null}
    </div>
  );
}

function Item({
  icon,
  label,
  onSelect,
  hint,
  danger,
  disabled,
  title,
  busy,
}: {
  icon?: MenuIconName;
  label: string;
  onSelect?: () => void;
  hint?: string;
  danger?: boolean;
  disabled?: boolean;
  title?: string;
  busy?: boolean;
}) {
  return (
    <button
      type="button"
      className={danger ? "ctx-menu-item danger" : "ctx-menu-item"}
      role="menuitem"
      disabled={disabled}
      aria-busy={busy || undefined}
      title={title}
      onClick={onSelect}
    >
      {icon ? <MenuIcon name={icon} /> : null}
      <span className="ctx-menu-label">{label}</span>
      {hint ? <span className="ctx-menu-item-hint ctx-menu-shortcut">{hint}</span> : null}
    </button>
  );
}

type WorkState = { state: "ready" } | { state: "working" } | { state: "failed"; message: string };
const READY: WorkState = { state: "ready" };

function WorkingItem({
  label,
  working,
  failed,
  run,
  cell,
  done,
}: {
  label: string;
  working: string;
  failed: string;
  run: (cell: Cell) => Promise<unknown>;
  cell: Cell;
  done: () => void;
}) {
  // Ready again whenever the menu opens, since the entries mount anew with it.
  const [state, setState] = useState<WorkState>(READY);
  const start = () => {
    setState({ state: "working" });
    run(cell).then(
      () => {
        setState(READY);
        done();
      },
      (error: unknown) => setState({ state: "failed", message: error instanceof Error ? error.message : String(error) }),
    );
  };
  return (
    <Item
      icon="Download"
      label={state.state === "working" ? working : state.state === "failed" ? failed : label}
      title={state.state === "failed" ? state.message : undefined}
      disabled={state.state === "working"}
      busy={state.state === "working"}
      onSelect={start}
    />
  );
}

const DESTINATION_ICONS: Record<string, MenuIconName> = { personal: "Lock", public: "Globe", shared: "People" };
const SPREADSHEET_TYPES = new Set(["tovrel/table", "tovrel/webview", "webview"]);

function TranslateMenu({ cell }: { cell: Cell }) {
  const { serverBaseUrl } = useCellContext();
  const options = useLanguageOptions(serverBaseUrl);
  const [language, setLanguage] = useCanvasLanguage(cell.id);
  const current = language ? (options.find((option) => option.code === language)?.name ?? language) : "Original";
  const radio = (code: string | null, name: string) => (
    <button key={code ?? ""} type="button" className="ctx-menu-item" role="menuitemradio" aria-checked={language === code} onClick={() => setLanguage(code)}>
      <span className="ctx-menu-label">{name}</span>
      {language === code ? <span className="ctx-menu-tick ctx-menu-trail">✓</span> : null}
    </button>
  );
  return (
    <Submenu label="Translate" icon="Translate" trailing={current}>
      {radio(null, "Original")}
      {options.map((option) => radio(option.code, option.name))}
    </Submenu>
  );
}

function Separator() {
  return <div className="ctx-menu-sep" role="separator" />;
}

function MenuEntries({ cell, size, actions, close }: { cell: Cell; size: CellSize; actions: CellMenuActions; close: () => void }) {
  const full = !actions.onEditAsset;
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  // The menu is gone before the handler runs, so a sheet it opens never flies out of a stale popup.
  const choose = (handler: ((cell: Cell) => void) | undefined) => () => {
    flushSync(close);
    handler?.(cell);
  };
  const updated = full ? updatedTimeOf(cell) : undefined;
  const outside = cellOutsideUrl(cell);
  const webview = isWebviewCell(cell);
  const titleHidden = isTitleHidden(cell);
  const personal = isInPersonalLayer(cell);
  const shareLinkEntries = full && cell.link_shared && (actions.onResetShareLink || actions.onUnshareLink);
  const destinations = (actions.layerDestinations ?? []).filter(
    (destination) => !inLayer(cell, destination.value) && !(destination.kind === "public" && cell.type.endsWith("/account")),
  );
  const hasLayerList = (actions.layerDestinations ?? []).length > 0;
  const downloads = [
    actions.onDownloadPdf && { label: "Download PDF", working: "Making the PDF…", failed: "Couldn't make the PDF", run: actions.onDownloadPdf },
    actions.onDownloadData &&
      SPREADSHEET_TYPES.has(cell.type) && {
        label: "Download spreadsheet",
        working: "Writing the spreadsheet…",
        failed: "Couldn't download it",
        run: actions.onDownloadData,
      },
  ].filter((entry) => !!entry);
  const transfer = full && actions.onTransferAsset && (actions.transferTargets ?? []).length > 0;

  return (
    <>
      {updated !== undefined ? <Item icon="Clock" label={updated === "now" ? "Updated just now" : `Updated ${updated} ago`} disabled /> : null}
      {actions.onOpen ? <Item icon="Expand" label="Open full screen" hint={shortcutLabel("tile.open")} onSelect={choose(actions.onOpen)} /> : null}
      {actions.onEditAsset ? <Item icon="Sliders" label="Settings" hint={shortcutLabel("cell.settings")} onSelect={choose(actions.onEditAsset)} /> : null}
      {downloads.map((download) => (
        <WorkingItem key={download.label} {...download} cell={cell} done={close} />
      ))}
      {actions.onShare ? <Item icon="People" label="Share…" onSelect={choose(actions.onShare)} /> : null}
      {outside !== undefined && full ? (
        <Item
          icon="Safari"
          label="Open in Browser"
          onSelect={choose(() => void openExternal(outside))}
        />
      ) : null}
      {outside !== undefined ? (
        <Item
          icon="Copy"
          label={copied ? "Copied" : "Copy Link"}
          onSelect={() => {
            navigator.clipboard?.writeText(outside).then(
              () => setCopied(true),
              () => {},
            );
          }}
        />
      ) : null}
      {full && actions.onOpenHistory ? (
        <>
          <Separator />
          <Item icon="Clock" label="Version History" onSelect={choose(actions.onOpenHistory)} />
        </>
      ) : null}
      {!cell.link_shared && actions.onShareByLink ? <Item icon="Link" label="Share by link" onSelect={choose(actions.onShareByLink)} /> : null}
      {shareLinkEntries ? (
        <>
          <Item icon="Globe" label="Anyone with the link" disabled />
          {actions.onResetShareLink ? <Item icon="Reset" label="Reset link" onSelect={choose(actions.onResetShareLink)} /> : null}
          {actions.onUnshareLink ? <Item icon="Link" label="Unshare" onSelect={choose(actions.onUnshareLink)} /> : null}
        </>
      ) : null}
      {full && webview ? <TranslateMenu cell={cell} /> : null}
      {transfer ? (
        <>
          {(["copy", "move"] as const).map((mode) => (
            <Submenu key={mode} label={mode === "copy" ? "Copy to Scene" : "Move to Scene"} icon={mode === "copy" ? "Copy" : "Arrow"}>
              {actions.transferTargets!.map((target) => (
                <Item
                  key={target.id}
                  label={target.name}
                  onSelect={choose((c) => actions.onTransferAsset!(c, target.id, mode))}
                />
              ))}
            </Submenu>
          ))}
        </>
      ) : null}
      {actions.onResize ? (
        <>
          <Separator />
          <div className="ctx-menu-section-label">Size</div>
          <div className="ctx-menu-sizes" role="group" aria-label="Size">
            {CELL_SIZE_NAMES.map((name) => (
              <button
                key={name}
                type="button"
                className={name === size ? "ctx-size-chip active" : "ctx-size-chip"}
                onClick={choose((c) => actions.onResize!(c, name))}
              >
                <span className="ctx-size-name">{name}</span>
                <span className="ctx-size-dim">
                  {CELL_SIZES[name].cols}×{CELL_SIZES[name].rows}
                </span>
              </button>
            ))}
          </div>
        </>
      ) : null}
      {actions.onMoveToEdge && (actions.canMoveToTop || actions.canMoveToBottom) ? (
        <>
          <Separator />
          {actions.canMoveToTop ? <Item icon="ToTop" label="Move to Top" onSelect={choose((c) => actions.onMoveToEdge!(c, true))} /> : null}
          {actions.canMoveToBottom ? (
            <Item icon="ToBottom" label="Move to Bottom" onSelect={choose((c) => actions.onMoveToEdge!(c, false))} />
          ) : null}
        </>
      ) : null}
      {full && (actions.onToggleHideTitle || (webview && actions.onToggleInteractive)) ? <Separator /> : null}
      {full && webview && actions.onToggleInteractive ? (
        <button
          type="button"
          className="ctx-menu-item ctx-menu-toggle"
          role="menuitemcheckbox"
          aria-checked={Boolean(cell.view_config?.interactive)}
          onClick={() => actions.onToggleInteractive!(cell, !cell.view_config?.interactive)}
        >
          <MenuIcon name="Pointer" />
          <span className="ctx-menu-label">Interactive</span>
          <span className={cell.view_config?.interactive ? "ctx-menu-check on" : "ctx-menu-check"}>
            {cell.view_config?.interactive ? <MenuIcon name="Tick" /> : null}
          </span>
        </button>
      ) : null}
      {full && actions.onToggleHideTitle ? (
        <Item
          icon={titleHidden ? "Eye" : "EyeSlash"}
          label={titleHidden ? "Show Title" : "Hide Title"}
          onSelect={() => actions.onToggleHideTitle!(cell, !titleHidden)}
        />
      ) : null}
      {actions.onMoveLayer || (full && actions.onToggleShareHidden) ? <Separator /> : null}
      {actions.onMoveLayer && hasLayerList ? (
        <>
          <div className="ctx-menu-group-label">Move to</div>
          {destinations.map((destination) => (
            <Item
              key={destination.value ?? ""}
              icon={DESTINATION_ICONS[destination.kind] ?? "Layers"}
              label={destination.label}
              hint={destination.detail ?? undefined}
              title={destination.detail ?? undefined}
              onSelect={choose((c) => actions.onMoveLayer!(c, destination.value))}
            />
          ))}
        </>
      ) : null}
      {actions.onMoveLayer && !hasLayerList ? (
        personal ? (
          <Item icon="Eye" label="Move to Shared" onSelect={choose((c) => actions.onMoveLayer!(c, null))} />
        ) : (
          <Item icon="EyeSlash" label="Move to Private (only you)" onSelect={choose((c) => actions.onMoveLayer!(c, "mine"))} />
        )
      ) : null}
      {full && actions.onToggleShareHidden && !personal ? (
        isHiddenFromShareLink(cell) ? (
          <Item icon="Eye" label="Show on Share Link" onSelect={choose((c) => actions.onToggleShareHidden!(c, false))} />
        ) : (
          <Item icon="EyeSlash" label="Hide from Share Link" onSelect={choose((c) => actions.onToggleShareHidden!(c, true))} />
        )
      ) : null}
      {actions.onRemove ? (
        <>
          <Separator />
          <Item icon="MinusCircle" label="Remove from scene" danger onSelect={choose(actions.onRemove)} />
        </>
      ) : null}
    </>
  );
}

export function CellMenu({ asset, currentSize, actions, variant = "default" }: CellMenuProps) {
  const [open, setOpen] = useState(false);
  const wrapper = useRef<HTMLDivElement>(null);
  const [anchor, setAnchor] = useState<HTMLDivElement | null>(null);
  const close = () => setOpen(false);
  usePopoverDismiss(open, anchor, close);

  useEffect(() => {
    const tile = anchor?.closest(".wt");
    if (!tile) return;
    const openMenu = () => setOpen(true);
    tile.addEventListener("tovrel:open-asset-menu", openMenu);
    return () => tile.removeEventListener("tovrel:open-asset-menu", openMenu);
  }, [anchor]);

  const onTile = variant === "tile";
  const stop = onTile ? (event: { stopPropagation(): void }) => event.stopPropagation() : undefined;
  return (
    <div
      ref={(element) => {
        wrapper.current = element;
        setAnchor(element);
      }}
      className={onTile ? "ctx-menu ctx-menu-on-tile" : "ctx-menu"}
      onPointerDown={stop}
      onMouseDown={stop}
    >
      <button
        type="button"
        className={onTile ? "ctx-menu-trigger ctx-menu-trigger-tile" : "ctx-menu-trigger"}
        aria-label="More"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(event) => {
          event.stopPropagation();
          setOpen((was) => !was);
        }}
      >
        <svg width="15" height="15" viewBox="0 0 24 24" fill="currentColor" aria-hidden="true">
          <circle cx="5" cy="12" r="1.8" />
          <circle cx="12" cy="12" r="1.8" />
          <circle cx="19" cy="12" r="1.8" />
        </svg>
      </button>
      {open ? (
        <MenuLayer anchorRef={wrapper} variant={variant} className="ctx-menu-pop" role="menu">
          <MenuEntries cell={asset} size={currentSize} actions={actions} close={close} />
        </MenuLayer>
      ) : null}
    </div>
  );
}
