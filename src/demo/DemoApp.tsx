import { useEffect, useMemo, useState, type CSSProperties } from "react";
import { Icon } from "../icons/Icon";
import type { FullScene } from "../lib/types";
import { readQueryParam, replaceQueryParam, useQueryParam } from "../lib/urlState";
import { ScenePage } from "../scene/ScenePage";
import { SearchSpotlight } from "../search/SearchSpotlight";
import type { SearchPlace } from "../search/searchPlaces";
import { useNarrow } from "../shell/AppShell";
import { tintStyle } from "../ui/colors";
import { setDockSidebarWidth } from "../ui/dockStore";
import { SidebarToggleIcon } from "../shell/MenuIcon";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { useKeyBinding } from "../ui/keymap";
import { KeyboardShortcutsDialog } from "../ui/KeyboardShortcutsDialog";
import { ToastHost } from "../ui/ToastHost";
import { DEMO_WORLD_ID, demoScene, emptyDemoScene, isEmptyDemo } from "./demoData";

const SIDEBAR_WIDE = 240;
const SIDEBAR_NARROW = 64;

// Every time in the demo is computed once, when the client loads.
let loaded: FullScene | null = null;
function sceneAtLoad(): FullScene {
  loaded ??= isEmptyDemo() ? emptyDemoScene() : demoScene();
  return loaded;
}

const startJob = (text: string) => console.log("demo: start job", { message: text });

/** The client without an account or the service: the real scene page and search over built-in data. */
export function DemoApp() {
  const scene = sceneAtLoad();
  const bare = useMemo(() => new URLSearchParams(window.location.search).has("bare"), []);
  const narrow = useNarrow();
  const [collapsed, setCollapsed] = useState(false);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [search] = useQueryParam("search");

  useEffect(() => {
    setDockSidebarWidth(bare ? 0 : collapsed ? SIDEBAR_NARROW : SIDEBAR_WIDE);
  }, [bare, collapsed]);

  const closeSearch = () => {
    replaceQueryParam("search", null);
    replaceQueryParam("q", null);
  };
  useKeyBinding("palette", () => {
    if (readQueryParam("search") === null) replaceQueryParam("search", "1");
    else closeSearch();
  });

  const toggleSidebar = () => {
    if (window.matchMedia?.("(max-width: 759px)").matches) setDrawerOpen(true);
    else setCollapsed((was) => !was);
  };
  const places = useMemo<SearchPlace[]>(() => [{ scene, worldSlug: null, sceneSlug: null, worldName: null, full: scene }], [scene]);

  const stage = (
    <>
      <ScenePage sceneId={scene.id} worldId={DEMO_WORLD_ID} fixture={scene} onOpenSidebar={bare ? undefined : toggleSidebar} sidebarCollapsed={bare || collapsed} />
      <SearchSpotlight open={search !== null} onClose={closeSearch} places={places} onStartJob={startJob} worldName="Demo" />
    </>
  );
  const shellClasses = ["app-shell", "demo-shell", collapsed ? "sidebar-collapsed" : "", narrow ? "narrow" : "", drawerOpen ? "drawer-open" : ""].filter(Boolean).join(" ");
  return (
    <ContextMenuProvider>
      <ToastHost>
        {bare ? (
          <main className="shell-main demo-bare">{stage}</main>
        ) : (
          <div className={shellClasses}>
            <DemoSidebar sceneName={scene.name} collapsed={collapsed && !narrow} onCollapse={() => setCollapsed((was) => !was)} />
            {narrow ? <button type="button" className="drawer-scrim" aria-label="Close scenes" tabIndex={drawerOpen ? 0 : -1} onClick={() => setDrawerOpen(false)} /> : null}
            <main className="shell-main">{stage}</main>
          </div>
        )}
      </ToastHost>
      <KeyboardShortcutsDialog />
    </ContextMenuProvider>
  );
}

const SIDEBAR_SCENES = [
  { name: "Tovrel itself", icon: "sparkles", tint: "ff9f0a", sub: "15 cells" },
  { name: "Inbox", icon: "tray", tint: "5e5ce6", sub: "7 waiting" },
  { name: "Notebook", icon: "book", tint: "bf5af2", sub: "23 pages" },
  { name: "Finance", icon: "dollarsign.circle", tint: "34c759", sub: "2 to approve" },
  { name: "Roadmap", icon: "map", tint: "ff375f", sub: "3 of 5 done" },
];

/** A still picture of the app's sidebar: only its collapse button does anything. */
function DemoSidebar({ sceneName, collapsed, onCollapse }: { sceneName: string; collapsed: boolean; onCollapse: () => void }) {
  return (
    <aside className="sidebar demo-sidebar" aria-label="Scenes" style={{ width: collapsed ? SIDEBAR_NARROW : SIDEBAR_WIDE }}>
      <header className="sidebar-head">
        <button type="button" className="root-picker-trigger demo-world">
          <span className="root-badge" style={{ background: "#ff9f0a" }}>
            <Icon name="sparkles" size={14} />
          </span>
          {collapsed ? null : (
            <>
              <span>Tovrel</span>
              <Icon name="chevron.down" size={12} />
            </>
          )}
        </button>
        <button type="button" className="sidebar-collapse" aria-label="Hide sidebar" aria-expanded={!collapsed} title="Hide sidebar" onClick={onCollapse}>
          <SidebarToggleIcon />
        </button>
      </header>
      <div className="demo-scenes">
        {collapsed ? null : <div className="tree-label">Scenes</div>}
        <ul aria-label="Scenes">
          {SIDEBAR_SCENES.map((row) => (
            <li key={row.name}>
              <button type="button" className={row.name === sceneName ? "demo-scene-row active" : "demo-scene-row"} aria-current={row.name === sceneName ? "page" : undefined}>
                <span className="scene-icon" style={tintStyle(row.tint) as CSSProperties}>
                  <Icon name={row.icon} size={16} />
                </span>
                {collapsed ? null : (
                  <span className="demo-scene-text">
                    <span>{row.name}</span>
                    <span className="muted">{row.sub}</span>
                  </span>
                )}
              </button>
            </li>
          ))}
        </ul>
      </div>
      <div className="sidebar-foot">
        <button type="button" className="sidebar-account" title="Demo User">
          <span className="avatar" style={{ background: "hsl(210, 38%, 30%)" }}>
            DU
          </span>
          {collapsed ? null : (
            <span className="sidebar-account-text">
              <span>Demo User</span>
              <span className="muted">demo@tovrel.example</span>
            </span>
          )}
        </button>
      </div>
    </aside>
  );
}
