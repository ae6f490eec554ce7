import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type ReactNode,
} from "react";
import { createPortal, flushSync } from "react-dom";
import { useEscapeLayer } from "./escapeLayers";
import {
  firstEnabled,
  isEnabled,
  isSeparator,
  isSubmenu,
  placeFlyout,
  placeMenu,
  stepActive,
  type MenuAction,
  type MenuSeparator,
  type MenuSubmenu,
} from "./menuNavigation";

// One context menu for the whole app. It also keeps the browser's own menu away from everything
// but text fields and places that ask for it.

export type MenuActionEntry = Omit<MenuAction, "label" | "icon" | "detail"> & {
  label: ReactNode;
  icon?: ReactNode;
  detail?: ReactNode;
};
export type MenuSubmenuEntry = Omit<MenuSubmenu, "label" | "icon" | "submenu"> & {
  label: ReactNode;
  icon?: ReactNode;
  submenu: (MenuActionEntry | MenuSeparator)[];
};
export type MenuEntry = MenuActionEntry | MenuSeparator | MenuSubmenuEntry;

type OpenEvent = { clientX: number; clientY: number; preventDefault(): void; stopPropagation(): void };
type ContextMenuApi = { open: (event: OpenEvent, entries: MenuEntry[]) => void };

const ContextMenuContext = createContext<ContextMenuApi | null>(null);

export function useContextMenu(): ContextMenuApi {
  const api = useContext(ContextMenuContext);
  if (!api) throw new Error("useContextMenu must be used within <ContextMenuProvider>");
  return api;
}

const NATIVE_MENU_PLACES = "input, textarea, select, [contenteditable]:not([contenteditable='false']), .allow-native-menu";

type OpenMenu = { x: number; y: number; entries: MenuEntry[] };

export function ContextMenuProvider({ children }: { children: ReactNode }) {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const [position, setPosition] = useState<{ left: number; top: number } | null>(null);
  const [active, setActive] = useState(-1);
  const [submenu, setSubmenu] = useState(-1);

  const open = useCallback((event: OpenEvent, entries: MenuEntry[]) => {
    event.preventDefault();
    event.stopPropagation();
    if (entries.length === 0) return;
    setMenu({ x: event.clientX, y: event.clientY, entries });
    setPosition(null);
    setActive(firstEnabled(entries));
    setSubmenu(-1);
  }, []);
  const close = useCallback(() => {
    setMenu(null);
    setSubmenu(-1);
  }, []);
  const api = useMemo(() => ({ open }), [open]);

  useEffect(() => {
    const suppress = (event: MouseEvent) => {
      const target = event.target;
      if (target instanceof Element && target.closest(NATIVE_MENU_PLACES)) return;
      event.preventDefault();
    };
    document.addEventListener("contextmenu", suppress);
    return () => document.removeEventListener("contextmenu", suppress);
  }, []);

  useEscapeLayer(menu !== null, () => (submenu >= 0 ? setSubmenu(-1) : close()));

  return (
    <ContextMenuContext.Provider value={api}>
      {children}
      {menu
        ? createPortal(
            <MenuPopup
              menu={menu}
              position={position}
              onPlaced={setPosition}
              active={active}
              setActive={setActive}
              submenu={submenu}
              setSubmenu={setSubmenu}
              onClose={close}
            />,
            document.body,
          )
        : null}
    </ContextMenuContext.Provider>
  );
}

type PopupProps = {
  menu: OpenMenu;
  position: { left: number; top: number } | null;
  onPlaced: (position: { left: number; top: number }) => void;
  active: number;
  setActive: (index: number) => void;
  submenu: number;
  setSubmenu: (index: number | ((current: number) => number)) => void;
  onClose: () => void;
};

function MenuPopup({ menu, position, onPlaced, active, setActive, submenu, setSubmenu, onClose }: PopupProps) {
  const ref = useRef<HTMLDivElement>(null);
  const { entries } = menu;

  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    if (position === null) {
      // Layout size, not the on-screen box: the pop-in animation starts scaled down.
      onPlaced(placeMenu(menu.x, menu.y, element.offsetWidth, element.offsetHeight, window.innerWidth, window.innerHeight));
      return;
    }
    element.focus({ preventScroll: true });
  }, [menu, position, onPlaced]);

  useEffect(() => {
    const inside = (event: Event) => event.target instanceof Node && ref.current?.contains(event.target) === true;
    const closeOutside = (event: Event) => {
      if (!inside(event)) onClose();
    };
    // A flyout scrolls inside itself; only a scroll elsewhere moves the menu's anchor away.
    const closeOnScroll = closeOutside;
    document.addEventListener("mousedown", closeOutside, true);
    document.addEventListener("contextmenu", closeOutside, true);
    document.addEventListener("scroll", closeOnScroll, true);
    window.addEventListener("resize", onClose);
    window.addEventListener("blur", onClose);
    return () => {
      document.removeEventListener("mousedown", closeOutside, true);
      document.removeEventListener("contextmenu", closeOutside, true);
      document.removeEventListener("scroll", closeOnScroll, true);
      window.removeEventListener("resize", onClose);
      window.removeEventListener("blur", onClose);
    };
  }, [onClose]);

  const choose = (entry: MenuActionEntry) => {
    // The action runs with the menu gone, so whatever it opens sits above, not below, it.
    flushSync(onClose);
    entry.onSelect();
  };

  const onKeyDown = (event: ReactKeyboardEvent) => {
    const entry = active >= 0 ? entries[active] : undefined;
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp":
        setActive(stepActive(entries, active, event.key === "ArrowDown" ? 1 : -1));
        setSubmenu(-1);
        break;
      case "ArrowRight":
        if (entry && isSubmenu(entry)) setSubmenu(active);
        break;
      case "ArrowLeft":
        setSubmenu(-1);
        break;
      case "Enter":
      case " ":
        if (!entry || !isEnabled(entry)) break;
        if (isSubmenu(entry)) setSubmenu((current) => (current === active ? -1 : active));
        else if (!isSeparator(entry)) choose(entry);
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  return (
    <div
      ref={ref}
      className="ctx-menu-pop ctx-menu-floating"
      role="menu"
      tabIndex={-1}
      style={{
        position: "fixed",
        left: position?.left ?? menu.x,
        top: position?.top ?? menu.y,
        visibility: position ? "visible" : "hidden",
      }}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => event.preventDefault()}
    >
      {entries.map((entry, index) => {
        if (isSeparator(entry)) return <div key={index} className="ctx-menu-sep" role="separator" />;
        if (isSubmenu(entry)) {
          return (
            <SubmenuEntry
              key={index}
              entry={entry}
              active={index === active}
              open={index === submenu}
              onEnter={() => {
                setActive(index);
                setSubmenu(index);
              }}
              onLeave={() => setSubmenu((current) => (current === index ? -1 : current))}
              onToggle={() => {
                setActive(index);
                setSubmenu((current) => (current === index ? -1 : index));
              }}
              onChoose={choose}
            />
          );
        }
        return (
          <ActionItem
            key={index}
            entry={entry}
            active={index === active}
            onEnter={() => {
              if (entry.disabled) return;
              setActive(index);
              setSubmenu(-1);
            }}
            onChoose={choose}
          />
        );
      })}
    </div>
  );
}

function ActionItem({
  entry,
  active,
  onEnter,
  onChoose,
}: {
  entry: MenuActionEntry;
  active: boolean;
  onEnter?: () => void;
  onChoose: (entry: MenuActionEntry) => void;
}) {
  const className = [
    "ctx-menu-item",
    entry.detail ? "ctx-menu-item-stacked" : "",
    entry.danger ? "danger" : "",
    active ? "active" : "",
  ]
    .filter(Boolean)
    .join(" ");
  return (
    <button
      type="button"
      role="menuitem"
      tabIndex={-1}
      className={className}
      disabled={entry.disabled}
      onMouseEnter={onEnter}
      onClick={() => onChoose(entry)}
    >
      {entry.checked !== undefined ? <span className="ctx-menu-tick">{entry.checked ? "✓" : ""}</span> : null}
      {entry.icon ? <span className="ctx-menu-icon">{entry.icon}</span> : null}
      <span className="ctx-menu-label">
        {entry.label}
        {entry.detail ? <span className="ctx-menu-detail">{entry.detail}</span> : null}
      </span>
      {entry.trailing ? <span className="ctx-menu-trailing">{entry.trailing}</span> : null}
    </button>
  );
}

function SubmenuEntry({
  entry,
  active,
  open,
  onEnter,
  onLeave,
  onToggle,
  onChoose,
}: {
  entry: MenuSubmenuEntry;
  active: boolean;
  open: boolean;
  onEnter: () => void;
  onLeave: () => void;
  onToggle: () => void;
  onChoose: (entry: MenuActionEntry) => void;
}) {
  const trigger = useRef<HTMLButtonElement>(null);
  const flyout = useRef<HTMLDivElement>(null);
  const [placement, setPlacement] = useState<{ top: number; side: "right" | "left" } | null>(null);

  useLayoutEffect(() => {
    if (!open) {
      setPlacement(null);
      return;
    }
    const t = trigger.current?.getBoundingClientRect();
    const f = flyout.current?.getBoundingClientRect();
    if (!t || !f) return;
    setPlacement(placeFlyout(t, f.width, f.height, window.innerWidth, window.innerHeight));
  }, [open]);

  const side = placement?.side ?? "right";
  return (
    <div className="ctx-menu-sub" onMouseEnter={onEnter} onMouseLeave={onLeave}>
      <button
        ref={trigger}
        type="button"
        role="menuitem"
        tabIndex={-1}
        aria-haspopup="menu"
        aria-expanded={open}
        className={["ctx-menu-item", active ? "active" : "", open ? "open" : ""].filter(Boolean).join(" ")}
        onClick={onToggle}
      >
        {entry.icon ? <span className="ctx-menu-icon">{entry.icon}</span> : null}
        <span className="ctx-menu-label">{entry.label}</span>
        {entry.trailing ? <span className="ctx-menu-trailing">{entry.trailing}</span> : null}
        <span className="ctx-menu-caret" aria-hidden="true">
          ›
        </span>
      </button>
      {open ? (
        <div
          ref={flyout}
          className="ctx-menu-flyout"
          role="menu"
          style={{
            position: "absolute",
            top: placement?.top ?? -4,
            ...(side === "right" ? { left: "calc(100% + 4px)" } : { right: "calc(100% + 4px)" }),
          }}
        >
          {entry.submenu.map((item, index) =>
            isSeparator(item) ? (
              <div key={index} className="ctx-menu-sep" role="separator" />
            ) : (
              <ActionItem key={index} entry={item} active={false} onChoose={onChoose} />
            ),
          )}
        </div>
      ) : null}
    </div>
  );
}
