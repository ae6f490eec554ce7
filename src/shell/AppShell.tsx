import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties, type MouseEvent, type PointerEvent as ReactPointerEvent } from "react";
import { version } from "../../package.json";
import { AccountSheet } from "./AccountSheet";
import { AddAccountSheet } from "./AddAccountSheet";
import { clearCanvasOverrides, hasCanvasOverrides, languageName, setGlobalLanguage, useGlobalLanguage, useLanguageOptions } from "../cells/canvasLanguage";
import { SceneIcon } from "../icons/Icon";
import { isCurrentAccount, listAccounts, serverName, switchAccount } from "../lib/accounts";
import { resolveCurrentAddress } from "../lib/addresses";
import { meApi } from "../lib/api/people";
import { scenesApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { APPEARANCE_OPTIONS, setAppearance, useAppearance } from "../lib/appearance";
import { openExternal } from "../lib/openExternal";
import { useRootsStore } from "../lib/rootsStore";
import { safeSetItem } from "../lib/sceneCache";
import { getServerBase } from "../lib/server";
import { useServerConfig } from "../lib/serverConfig";
import type { Arrival, PendingJob, Scene, User } from "../lib/types";
import { navigateTo, readQueryParam, replaceQueryParam, replaceSceneSlug, slugMatches, usePathSlugs, useQueryParam } from "../lib/urlState";
import { useWindowTitle } from "../lib/windowTitle";
import { NewScenePage, type DraftIdentity } from "../scene/NewScenePage";
import { ScenePage } from "../scene/ScenePage";
import { WorldActivityPage } from "../scene/WorldActivityPage";
import { searchPlaces } from "../search/searchPlaces";
import { SearchSpotlight } from "../search/SearchSpotlight";
import { MoveAudienceConfirm } from "../settings/MoveAudienceConfirm";
import { MoveCopySheet } from "../settings/MoveCopySheet";
import { SceneSettingsSheet } from "../settings/SceneSettingsSheet";
import { ArrivalNotice } from "../ui/ArrivalNotice";
import { MARKS, personMark, type PersonMark } from "../ui/personMark";
import { useContextMenu, type MenuEntry as KitMenuEntry } from "../ui/ContextMenuProvider";
import { chordLabel, openShortcutsDialog, shortcutLabel, tooltipShortcut, useKeyBinding } from "../ui/keymap";
import { useToast } from "../ui/ToastHost";
import { tintStyle } from "../ui/colors";
import { setDockSidebarWidth } from "../ui/dockStore";
import { MenuIcon, SidebarToggleIcon } from "./MenuIcon";
import { NewWorldSheet } from "./NewWorldSheet";
import { createSceneOps, mayArrange, placeName, rowMenu, SEPARATOR, worldLabel, type AudienceAsk, type MenuEntry } from "./sceneOps";
import { sidebarSections } from "../lib/sceneTree";
import { SceneTree } from "./SceneTree";
import { useSceneTreeOpen } from "./sceneTreeOpen";
import { COLLAPSED_KEY, dragSize, keySize, readSidebarSize, SIDEBAR_COLLAPSED, SIDEBAR_DEFAULT, SIDEBAR_MAX, WIDTH_KEY, type SidebarSize } from "./sidebarSize";

// Addresses without a world: "/home", and "/index.html", where the desktop host's window starts.
const NO_WORLD_SEGMENTS = new Set(["home", "index.html"]);
const NARROW_QUERY = "(max-width: 759px)";
const CHANGELOG_URL = "https://tovrel.com/changelog";
const LAST_ROOT_KEY = "tovrel.lastRootId";

export function useNarrow(): boolean {
  const query = () => (typeof window.matchMedia === "function" ? window.matchMedia(NARROW_QUERY) : null);
  const [narrow, setNarrow] = useState(() => query()?.matches ?? false);
  useEffect(() => {
    const list = query();
    if (!list) return;
    const update = () => setNarrow(list.matches);
    update();
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, []);
  return narrow;
}

function storeSize(size: SidebarSize): void {
  safeSetItem(WIDTH_KEY, String(size.width));
  safeSetItem(COLLAPSED_KEY, size.collapsed ? "1" : "0");
}

/** The account's mark: initials of the name (else the e-mail) on a colour seeded by the e-mail (else the id). */
export function accountMark(user: Pick<User, "id" | "name" | "email">): PersonMark {
  return personMark(MARKS.account, user.email || user.id, user.name || user.email || "");
}

const byActivity = (a: Scene, b: Scene) => ((b.last_activity_at ?? "") > (a.last_activity_at ?? "") ? 1 : (b.last_activity_at ?? "") < (a.last_activity_at ?? "") ? -1 : 0);

/** The world opened at start: the last one shown if it is still there, else the most recently active. */
export function defaultWorld(worlds: readonly Scene[], lastId: string | null): Scene | null {
  return worlds.find((w) => w.id === lastId) ?? [...worlds].sort(byActivity)[0] ?? null;
}

function Avatar({ user, size }: { user: User; size: number }) {
  const mark = accountMark(user);
  return (
    <span className="account-avatar" style={{ width: size, height: size, background: mark.color }} aria-hidden="true">
      {mark.initials}
    </span>
  );
}

function kitEntries(entries: MenuEntry[]): KitMenuEntry[] {
  return entries.map((entry) => ("type" in entry ? entry : { ...entry, icon: entry.icon ? <MenuIcon name={entry.icon} /> : undefined }));
}

export function AppShell({ user, onLogout }: { user: User; onLogout: () => void }) {
  const { roots, arrivals, refresh, markSeen, patchRoots } = useRootsStore();
  const toast = useToast();
  const contextMenu = useContextMenu();
  const { worldSlug, sceneSlug } = usePathSlugs();
  const [newParam] = useQueryParam("new");
  const [activityParam] = useQueryParam("activity");
  const [searchParam] = useQueryParam("search");
  const narrow = useNarrow();

  const [treeError, setTreeError] = useState<string | null>(null);
  const [worldScenes, setWorldScenes] = useState<{ worldId: string; list: Scene[] } | null>(null);
  const [archived, setArchived] = useState<{ key: string; scenes: Scene[] | null } | null>(null);
  const [refetching, setRefetching] = useState<string | null>(null);
  const refetchedSlugs = useRef(new Set<string>());
  const pendingJobs = useRef(new Map<string, PendingJob>());
  const [identity, setIdentity] = useState<DraftIdentity>({});
  const [size, setSize] = useState<SidebarSize>(() => readSidebarSize(localStorage));
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [popoverOpen, setPopoverOpen] = useState(false);
  const [worldSettings, setWorldSettings] = useState(false);
  const [sceneSettings, setSceneSettings] = useState<Scene | null>(null);
  const [moving, setMoving] = useState<{ scene: Scene; mode: "move" | "copy" } | null>(null);
  const [audience, setAudience] = useState<AudienceAsk | null>(null);
  const [newWorldOpen, setNewWorldOpen] = useState(false);
  const [accountSheet, setAccountSheet] = useState<{ open: boolean; address: string }>({ open: false, address: "" });
  const [addAccountOpen, setAddAccountOpen] = useState(false);
  const { offerTovrelCloud } = useServerConfig();

  // "settings" in the address at start opens the account sheet there, once.
  useEffect(() => {
    const address = readQueryParam("settings");
    if (address === null) return;
    replaceQueryParam("settings", null);
    setAccountSheet({ open: true, address });
  }, []);

  const wantsWorld = worldSlug !== null && !NO_WORLD_SEGMENTS.has(worldSlug);
  const world = wantsWorld && roots ? (roots.find((root) => root.slug === worldSlug) ?? null) : null;
  const guest = !!world && !world.user_role;
  const scenes = world && worldScenes?.worldId === world.id ? worldScenes.list : null;

  // --- worlds ---
  useEffect(() => {
    let live = true;
    refresh({ force: true }).then(
      (worlds) => {
        if (!live || !worlds) return;
        const segment = window.location.pathname.split("/").filter(Boolean)[0] ?? null;
        if (segment !== null && !NO_WORLD_SEGMENTS.has(segment)) return;
        let lastId: string | null = null;
        try {
          lastId = localStorage.getItem(LAST_ROOT_KEY);
        } catch {
          // no storage: the most recent world
        }
        const chosen = defaultWorld(worlds, lastId);
        if (chosen?.slug) navigateTo({ worldSlug: chosen.slug, sceneSlug: null, replace: true });
      },
      (failure: unknown) => live && setTreeError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [refresh]);

  useEffect(() => {
    if (world) safeSetItem(LAST_ROOT_KEY, world.id);
  }, [world]);

  useEffect(() => {
    if (!wantsWorld || !roots || world || !worldSlug || refetchedSlugs.current.has(worldSlug)) return;
    refetchedSlugs.current.add(worldSlug);
    setRefetching(worldSlug);
    refresh({ force: true })
      .catch(() => undefined)
      .finally(() => setRefetching((current) => (current === worldSlug ? null : current)));
  }, [wantsWorld, roots, world, worldSlug, refresh]);

  // --- the world's scenes ---
  const worldId = world?.id ?? null;
  const currentWorld = useRef<Scene | null>(world);
  currentWorld.current = world;
  const currentScenes = useRef<Scene[] | null>(scenes);
  currentScenes.current = scenes;

  useEffect(() => {
    setTreeError(null);
    setWorldScenes(null);
    if (!worldId) return;
    let live = true;
    scenesApi.children(worldId).then(
      (list) => live && setWorldScenes({ worldId, list }),
      (failure: unknown) => live && setTreeError(errorText(failure)),
    );
    return () => {
      live = false;
    };
  }, [worldId]);

  // --- the selected scene ---
  const byCurrent = scenes && sceneSlug ? (scenes.find((s) => s.slug === sceneSlug) ?? scenes.find((s) => slugMatches(s, sceneSlug)) ?? null) : null;
  const archivedKey = world && sceneSlug ? `${world.id}/${sceneSlug}` : null;
  const fromArchive =
    !byCurrent && archived && archived.key === archivedKey && archived.scenes
      ? (archived.scenes.find((s) => s.slug === sceneSlug) ?? archived.scenes.find((s) => slugMatches(s, sceneSlug)) ?? null)
      : null;
  const selected: Scene | null = !world ? null : !sceneSlug ? (guest ? null : world) : (byCurrent ?? fromArchive);
  // The search index is rebuilt from these places, so they change only when the scenes do.
  const selectedId = selected?.id ?? null;
  const places = useMemo(() => searchPlaces(roots ?? [], world, scenes ?? [], selectedId), [roots, world, scenes, selectedId]);
  const archivedPending = !!archivedKey && !byCurrent && (!archived || archived.key !== archivedKey || archived.scenes === null) && scenes !== null;

  useEffect(() => {
    if (!world || !sceneSlug || !scenes || byCurrent || !archivedKey) return;
    if (archived?.key === archivedKey) return;
    setArchived({ key: archivedKey, scenes: null });
    let live = true;
    void scenesApi
      .children(world.id, { includeArchived: true })
      .catch(() => [] as Scene[])
      .then((list) => {
        if (!live) return;
        setArchived({ key: archivedKey, scenes: list });
        if (!list.some((s) => s.slug === sceneSlug)) void resolveCurrentAddress().catch((error) => console.warn("[address]", error));
      });
    return () => {
      live = false;
    };
  }, [world, sceneSlug, scenes, byCurrent, archivedKey, archived]);

  useEffect(() => {
    if (selected && world && selected.id !== world.id && selected.slug && sceneSlug && selected.slug !== sceneSlug) replaceSceneSlug(selected.slug);
  }, [selected, world, sceneSlug]);

  const { open: openFolders, toggle } = useSceneTreeOpen(worldId, scenes, selected?.id ?? null);
  const order = useMemo(() => (scenes ? sidebarSections(scenes, selected?.id ?? null, openFolders).order : []), [scenes, selected, openFolders]);

  // A guest has no world page: they land on the first scene they can see.
  useEffect(() => {
    if (!world || !guest || sceneSlug || !scenes || newParam || activityParam) return;
    const first = order[0];
    if (first?.slug) navigateTo({ worldSlug: world.slug, sceneSlug: first.slug, replace: true });
  }, [world, guest, sceneSlug, scenes, order, newParam, activityParam]);

  useEffect(() => {
    if (selected && pendingJobs.current.has(selected.id)) {
      const id = selected.id;
      // the page took it as its initial pending job during this render
      queueMicrotask(() => pendingJobs.current.delete(id));
    }
  }, [selected]);

  // --- navigation ---
  const openScene = useCallback((scene: Scene) => {
    const here = currentWorld.current;
    if (!here) return;
    if (scene.id === here.id) navigateTo({ worldSlug: here.slug, sceneSlug: null, setParams: { new: null, activity: null, job: null, asset: null } });
    else if (scene.slug) navigateTo({ worldSlug: here.slug, sceneSlug: scene.slug, setParams: { new: null, activity: null } });
  }, []);
  const openDraft = useCallback((isPrivate: boolean) => {
    const here = currentWorld.current;
    if (here) navigateTo({ worldSlug: here.slug, sceneSlug: null, setParams: { new: isPrivate ? "private" : "1", job: null, asset: null, activity: null } });
  }, []);
  const openActivity = useCallback(() => {
    const here = currentWorld.current;
    if (here) navigateTo({ worldSlug: here.slug, sceneSlug: null, setParams: { activity: "1", new: null, job: null, asset: null } });
  }, []);
  const openFromActivity = useCallback((sceneId: string, open: { asset?: string | null; job?: string | null } = {}) => {
    const here = currentWorld.current;
    const scene = currentScenes.current?.find((s) => s.id === sceneId);
    if (!here) return;
    navigateTo({
      worldSlug: here.slug,
      sceneSlug: scene && scene.id !== here.id ? scene.slug : null,
      setParams: { asset: open.asset ?? null, job: open.job ?? null, activity: null, new: null },
    });
  }, []);

  // Leaving the draft page forgets what was chosen on it.
  const drafting = (newParam === "1" || newParam === "private") && !sceneSlug && !!world;
  useEffect(() => {
    if (!drafting) setIdentity({});
  }, [drafting]);

  // --- operations ---
  const ops = useMemo(
    () =>
      createSceneOps({
        service: {
          create: (fields) => scenesApi.create(fields),
          update: (id, body) => scenesApi.update(id, body),
          children: (id) => scenesApi.children(id),
          nest: (id, parentId, confirm, order) => scenesApi.nest(id, parentId, confirm, order),
          shareLink: (id) => scenesApi.getShareLink(id),
        },
        world: () => currentWorld.current,
        scenes: () => currentScenes.current,
        setScenes: (update) =>
          setWorldScenes((current) => (current && current.worldId === currentWorld.current?.id ? { ...current, list: update(current.list) } : current)),
        selectedId: () => selectedRef.current,
        userId: user.id,
        identity: () => identityRef.current,
        draftPrivate: () => readQueryParam("new") === "private",
        toast: (text) => toast(text),
        navigate: (slug, setParams, otherWorld) => navigateTo({ worldSlug: otherWorld ?? currentWorld.current?.slug, sceneSlug: slug, setParams }),
        rememberPendingJob: (id, job) => pendingJobs.current.set(id, job),
        askAudience: (ask, sceneId) => setAudience((current) => (ask ? ask : current?.scene.id === sceneId ? null : current)),
        copyText: (text) => navigator.clipboard.writeText(text),
      }),
    [user.id, toast],
  );
  const selectedRef = useRef<string | null>(null);
  selectedRef.current = selected?.id ?? null;
  const identityRef = useRef(identity);
  identityRef.current = identity;

  const canArrange = !guest && mayArrange(world);

  const onRowMenu = (event: MouseEvent, scene: Scene, selection: { scenes: Scene[]; clear: () => void }) => {
    if (!world || !scenes) return;
    const entries = rowMenu(scenes, world, scene, selection, {
      pin: (s, pinned) => void ops.pin(s, pinned),
      newInside: (s) => void ops.newInside(s),
      move: (s, mode) => setMoving({ scene: s, mode }),
      group: (list) => void ops.group(list),
      ungroup: (s) => void ops.ungroup(s),
      settings: (s) => setSceneSettings(s),
      share: (s) => void ops.share(s.id),
      archive: (s) => void ops.archive(s),
    });
    contextMenu.open(event, kitEntries(entries));
  };

  const onBackgroundMenu = (event: MouseEvent) => {
    if (!world?.slug || !canArrange) return;
    contextMenu.open(
      event,
      kitEntries([
        { label: "New scene", icon: "plus", onSelect: () => openDraft(false) },
        { label: "New private scene", icon: "plus", onSelect: () => openDraft(true) },
        SEPARATOR,
        { label: "New group", icon: "group", onSelect: () => void ops.newGroup() },
      ]),
    );
  };

  // --- sidebar size ---
  useEffect(() => setDockSidebarWidth(size.collapsed ? SIDEBAR_COLLAPSED : size.width), [size]);
  const toggleCollapsed = useCallback(() => {
    setSize((current) => {
      const next = { ...current, collapsed: !current.collapsed };
      storeSize(next);
      return next;
    });
  }, []);
  const onOpenSidebar = useCallback(() => (narrow ? setDrawerOpen(true) : toggleCollapsed()), [narrow, toggleCollapsed]);
  const drag = useRef<{ x: number; visible: number; before: number } | null>(null);
  const latestSize = useRef(size);
  latestSize.current = size;

  const endDividerDrag = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    drag.current = null;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    document.body.classList.remove("col-resizing");
    storeSize(latestSize.current);
  };

  useEffect(() => setDrawerOpen(false), [worldSlug, sceneSlug]);
  useEffect(() => {
    if (!drawerOpen) return;
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && setDrawerOpen(false);
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [drawerOpen]);

  // --- arrivals ---
  useEffect(() => {
    if (world && arrivals?.some((a) => a.world_id === world.id)) void markSeen(world.id);
  }, [world, arrivals, markSeen]);
  const otherArrivals = !!arrivals?.some((a) => a.world_id !== world?.id);

  const openArrival = async (arrival: Arrival) => {
    let target = roots?.find((w) => w.id === arrival.world_id);
    if (!target) target = (await refresh({ force: true }).catch(() => null))?.find((w) => w.id === arrival.world_id);
    if (!target?.slug) {
      toast(`Couldn't open ${arrival.world_name}`);
      return;
    }
    const slug = arrival.scene_id === arrival.world_id ? null : ((arrival as Arrival & { scene_slug?: string | null }).scene_slug ?? null);
    if (target.id === world?.id) await ops.reload();
    navigateTo({ worldSlug: target.slug, sceneSlug: slug, setParams: { new: null } });
    safeSetItem(LAST_ROOT_KEY, target.id);
    void markSeen(arrival.scene_id);
  };

  // An unknown world slug waits for one more look at the worlds before anything is said.
  const awaitingWorld = wantsWorld && !!roots && !world && !!worldSlug && (!refetchedSlugs.current.has(worldSlug) || refetching === worldSlug);

  // --- window title ---
  const activityShown = activityParam === "1" && !sceneSlug && !!world;
  useWindowTitle(drafting ? ["New scene", world?.name] : activityShown ? ["Activity", world?.name] : selected && selected.id !== world?.id ? [] : [world?.name]);

  // --- keys ---
  useKeyBinding("palette", () => {
    if (readQueryParam("search") === null) navigateTo({ worldSlug, sceneSlug, setParams: { search: "1" } });
    else {
      navigateTo({ worldSlug, sceneSlug, setParams: { search: null } });
      replaceQueryParam("q", null);
    }
  });
  useKeyBinding("scene.focus", toggleCollapsed);
  useKeyBinding("scene.new", () => openDraft(false), !!world && !guest);
  useKeyBinding("scene.newPrivate", () => openDraft(true), !!world && !guest);
  useKeyBinding(
    "scene.goto",
    (chord) => {
      const digit = Number(chord.slice(-1));
      const scene = order[digit - 1];
      if (scene) openScene(scene);
    },
    order.length > 0,
  );
  const step = (by: 1 | -1) => {
    if (order.length === 0) return;
    const at = order.findIndex((s) => s.id === selected?.id);
    const next = at === -1 ? (by === 1 ? order[0] : order[order.length - 1]) : order[(at + by + order.length) % order.length];
    openScene(next);
  };
  useKeyBinding("scene.next", () => step(1), order.length > 0);
  useKeyBinding("scene.previous", () => step(-1), order.length > 0);

  // --- main pane ---
  let main = null;
  if (drafting && world) {
    main = (
      <NewScenePage
        worldId={world.id}
        world={world}
        me={user}
        isPrivate={newParam === "private"}
        identity={identity}
        onSaveIdentity={(patch) => setIdentity((current) => ({ ...current, ...patch }))}
        onSetPrivate={(isPrivate) => replaceQueryParam("new", isPrivate ? "private" : "1")}
        onStart={(job) => ops.startFromMessage(job)}
        onAdd={(providerId) => void ops.addToNewScene(providerId)}
        onOpenSidebar={onOpenSidebar}
        sidebarCollapsed={size.collapsed}
      />
    );
  } else if (activityShown && world) {
    main = (
      <WorldActivityPage
        worldId={world.id}
        worldName={world.name || "This world"}
        onOpenScene={openFromActivity}
        onOpenSidebar={onOpenSidebar}
        sidebarCollapsed={size.collapsed}
      />
    );
  } else if (selected && world) {
    main = (
      <ScenePage
        key={selected.id}
        sceneId={selected.id}
        worldId={world.id}
        onOpenSidebar={onOpenSidebar}
        // On a narrow window the sidebar is a drawer, hidden until opened.
        sidebarCollapsed={size.collapsed || narrow}
        initialPendingJob={pendingJobs.current.get(selected.id) ?? null}
        onSceneChange={(changed) => ops.merge(changed)}
        world={world}
        worldScenes={scenes ? (fromArchive ? [...scenes, fromArchive] : scenes) : fromArchive ? [fromArchive] : null}
        onOpenScene={openScene}
        onOpenActivity={openActivity}
        onOpenFromActivity={openFromActivity}
        onAsk={(job) => void ops.startFromMessage(job, { private: job.is_private })}
      />
    );
  } else if (!awaitingWorld && !archivedPending) {
    main = (
      <div className="shell-empty">
        <p>Select a scene to get started.</p>
        <button type="button" className="scene-nav-pill scene-nav-drawer" onClick={() => setDrawerOpen(true)}>
          Show scenes
        </button>
      </div>
    );
  }

  const collapsed = size.collapsed && !narrow;
  const sidebarWidth = collapsed ? SIDEBAR_COLLAPSED : size.width;
  const shellClasses = ["app-shell", collapsed ? "sidebar-collapsed" : "", narrow ? "narrow" : "", drawerOpen ? "drawer-open" : ""].filter(Boolean).join(" ");

  return (
    <div className={shellClasses}>
      <aside className="sidebar" aria-label="Scenes" style={narrow ? undefined : { width: sidebarWidth }}>
        <header className="sidebar-head">
          <WorldPicker
            worlds={roots}
            world={world}
            open={pickerOpen}
            arrivals={arrivals}
            otherArrivals={otherArrivals}
            guest={guest}
            onOpen={() => {
              setPickerOpen((open) => !open);
              void refresh().catch(() => undefined);
            }}
            onChoose={(w) => {
              setPickerOpen(false);
              navigateTo({ worldSlug: w.slug, sceneSlug: null, setParams: { new: null, activity: null, job: null, asset: null } });
            }}
            onNewWorld={() => {
              setPickerOpen(false);
              setNewWorldOpen(true);
            }}
            onSettings={() => {
              setPickerOpen(false);
              setWorldSettings(true);
            }}
          />
          {narrow ? null : (
            <button type="button" className="sidebar-collapse" aria-label="Hide sidebar" aria-expanded={!size.collapsed} title={`Hide sidebar  ${chordLabel("mod+\\")}`} onClick={toggleCollapsed}>
              <SidebarToggleIcon />
            </button>
          )}
        </header>
        {world ? (
          <SceneTree
            scenes={scenes}
            selectedSceneId={selected?.id ?? null}
            drafting={drafting}
            home={!!selected && selected.id === world.id && !drafting && !activityShown}
            onHome={() => openScene(world)}
            error={treeError}
            onNew={openDraft}
            onOpen={openScene}
            worldId={world.id}
            open={openFolders}
            onToggle={toggle}
            onMove={(list, parentId, sceneOrder) => void ops.move(list, parentId, sceneOrder)}
            onGroup={(list) => void ops.group(list)}
            onBackgroundMenu={onBackgroundMenu}
            onMenu={onRowMenu}
            onPin={(scene, pinned) => void ops.pin(scene, pinned)}
            onArchive={(scene) => void ops.archive(scene)}
            guest={guest}
            canArrange={canArrange}
            collapsed={collapsed}
            newShortcut={tooltipShortcut("scene.new")}
            newPrivateShortcut={tooltipShortcut("scene.newPrivate")}
          />
        ) : treeError ? (
          <p className="scene-tree-error error">{treeError}</p>
        ) : null}
        {collapsed ? null : (
          <ArrivalNotice arrivals={arrivals ?? []} onOpen={(a) => void openArrival(a)} onDismiss={(a) => void markSeen(a.scene_id)} onMore={() => setPickerOpen(true)} />
        )}
        <AccountButton
          user={user}
          open={popoverOpen}
          offerCloud={offerTovrelCloud}
          onToggle={() => setPopoverOpen((open) => !open)}
          onClose={() => setPopoverOpen(false)}
          onLogout={onLogout}
          onAddAccount={() => setAddAccountOpen(true)}
          onAccountSettings={() => setAccountSheet({ open: true, address: "" })}
        />
      </aside>
      {narrow ? null : (
        <div
          className="sidebar-divider"
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize sidebar"
          aria-valuemin={SIDEBAR_COLLAPSED}
          aria-valuemax={SIDEBAR_MAX}
          aria-valuenow={size.collapsed ? SIDEBAR_COLLAPSED : size.width}
          tabIndex={0}
          onPointerDown={(event) => {
            drag.current = { x: event.clientX, visible: size.collapsed ? SIDEBAR_COLLAPSED : size.width, before: size.width };
            event.currentTarget.setPointerCapture?.(event.pointerId);
            document.body.classList.add("col-resizing");
          }}
          onPointerMove={(event) => {
            const start = drag.current;
            if (start) setSize(dragSize(start.visible, start.before, event.clientX - start.x));
          }}
          onPointerUp={endDividerDrag}
          onPointerCancel={endDividerDrag}
          onDoubleClick={() => {
            const next = { width: SIDEBAR_DEFAULT, collapsed: false };
            setSize(next);
            storeSize(next);
          }}
          onKeyDown={(event) => {
            const next = keySize(size, event.key, event.shiftKey);
            if (!next) return;
            event.preventDefault();
            setSize(next);
            storeSize(next);
          }}
        />
      )}
      {narrow ? (
        <button type="button" className="drawer-scrim" aria-label="Close scenes" tabIndex={drawerOpen ? 0 : -1} onClick={() => setDrawerOpen(false)} />
      ) : null}
      <main className="shell-main">{main}</main>

      <NewWorldSheet
        open={newWorldOpen}
        onClose={() => setNewWorldOpen(false)}
        onCreated={(created) => {
          setNewWorldOpen(false);
          const made = created.user_role ? created : { ...created, user_role: "owner" as const };
          patchRoots([made, ...(roots ?? []).filter((w) => w.id !== made.id)]);
          navigateTo({ worldSlug: made.slug, sceneSlug: null, setParams: { new: null, activity: null, job: null, asset: null } });
        }}
      />
      <AccountSheet
        open={accountSheet.open}
        address={accountSheet.address}
        onClose={() => setAccountSheet({ open: false, address: "" })}
        onSignedOut={onLogout}
        onOpenScene={(path) => {
          const [toWorld, toScene] = path.replace(/^\/+/, "").split("/");
          if (!toWorld) return;
          setAccountSheet({ open: false, address: "" });
          navigateTo({ worldSlug: toWorld, sceneSlug: toScene || null, setParams: { new: null, activity: null, job: null, asset: null } });
        }}
      />
      <AddAccountSheet open={addAccountOpen} offerTovrelCloud={offerTovrelCloud} onClose={() => setAddAccountOpen(false)} />
      <SceneSettingsSheet
        scene={worldSettings ? world : null}
        onClose={() => setWorldSettings(false)}
        onUpdated={(changed) => patchRoots((roots ?? []).map((w) => (w.id === changed.id ? { ...w, ...changed } : w)))}
        isWorld
      />
      <SceneSettingsSheet
        scene={sceneSettings}
        onClose={() => setSceneSettings(null)}
        onUpdated={(changed) => ops.merge(changed)}
      />
      <MoveCopySheet
        scene={moving?.scene ?? null}
        mode={moving?.mode ?? "move"}
        world={world}
        worldScenes={scenes}
        worlds={roots}
        onClose={() => setMoving(null)}
        onNest={(scene, parentId) => void ops.nest(scene, parentId)}
        onDone={(sceneId, target) => {
          const mode = moving?.mode ?? "move";
          setMoving(null);
          void ops.moveDone(sceneId, target, mode);
        }}
      />
      {audience ? (
        <MoveAudienceConfirm
          sceneName={audience.scene.name}
          targetName={placeName(scenes ?? [], audience.parentId, world)}
          worldName={worldLabel(world)}
          audience={audience.audience}
          onCancel={() => setAudience(null)}
          onConfirm={() => ops.confirmNest(audience)}
        />
      ) : null}
      <SearchSpotlight
        open={searchParam !== null}
        onClose={() => {
          replaceQueryParam("search", null);
          replaceQueryParam("q", null);
        }}
        places={places}
        onStartJob={world?.slug ? (query) => ops.startFromSearch(query) : undefined}
        worldName={world?.name}
      />
    </div>
  );
}

function WorldBadge({ world, size = 16 }: { world: Scene; size?: number }) {
  return (
    <span className="root-badge scene-icon" style={tintStyle(world.tint) as CSSProperties}>
      <SceneIcon name={world.icon_name || "building.2"} url={world.icon_url} size={size} />
    </span>
  );
}

function WorldPicker({
  worlds,
  world,
  open,
  arrivals,
  otherArrivals,
  guest,
  onOpen,
  onChoose,
  onNewWorld,
  onSettings,
}: {
  worlds: Scene[] | null;
  world: Scene | null;
  open: boolean;
  arrivals: Arrival[] | null;
  otherArrivals: boolean;
  guest: boolean;
  onOpen: () => void;
  onChoose: (world: Scene) => void;
  onNewWorld: () => void;
  onSettings: () => void;
}) {
  return (
    <div className={open ? "root-picker open" : "root-picker"}>
      <button
        type="button"
        className="root-picker-trigger"
        aria-haspopup="menu"
        aria-expanded={open}
        disabled={worlds === null}
        title={world ? `Switch world (${world.name})` : "Switch world"}
        onClick={onOpen}
      >
        {world ? <WorldBadge world={world} /> : null}
        {otherArrivals ? <span className="root-badge-new" aria-label="New" /> : null}
        <span className="root-picker-name">
          {worlds === null ? <span className="skeleton-line" style={{ width: 90 }} /> : world ? world.name : worlds.length === 0 ? "No worlds" : "Switch world"}
        </span>
        {world && guest ? <span className="guest-tag">Guest</span> : null}
        <span className="root-picker-chevron" aria-hidden="true">
          <SceneIcon name="chevron.down" size={13} />
        </span>
      </button>
      {worlds && worlds.length > 0 ? (
        // Always rendered so opening can grow it from nothing; while closed it is inert and hidden.
        <div className="root-menu-body" data-open={open ? "" : undefined} inert={!open} aria-hidden={!open}>
          <div className="root-menu" role="menu" aria-label="Worlds">
            {worlds.map((w, index) => (
              <button
                key={w.id}
                type="button"
                role="menuitemradio"
                aria-checked={w.id === world?.id}
                className={w.id === world?.id ? "scene-row world-row current" : "scene-row world-row"}
                style={{ "--i": Math.min(index, 12) } as CSSProperties}
                onClick={() => onChoose(w)}
              >
                <WorldBadge world={w} />
                <span className="scene-name-text">{w.name}</span>
                {!w.user_role ? <span className="guest-tag">Guest</span> : null}
                {arrivals?.some((a) => a.world_id === w.id) ? <span className="root-menu-new" aria-label="New" /> : null}
                {w.id === world?.id ? <SceneIcon name="checkmark.circle" size={13} /> : null}
              </button>
            ))}
            <button type="button" className="root-menu-action" onClick={onNewWorld}>
              New world
            </button>
            {world && !guest ? (
              <button type="button" className="root-menu-action" title="World settings" aria-label="World settings" onClick={onSettings}>
                Settings
              </button>
            ) : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}

function AccountButton({
  user,
  open,
  offerCloud,
  onToggle,
  onClose,
  onLogout,
  onAddAccount,
  onAccountSettings,
}: {
  user: User;
  open: boolean;
  offerCloud: boolean;
  onToggle: () => void;
  onClose: () => void;
  onLogout: () => void;
  onAddAccount: () => void;
  onAccountSettings: () => void;
}) {
  const contextMenu = useContextMenu();
  const appearance = useAppearance();
  const [language] = useGlobalLanguage();
  const languages = useLanguageOptions(getServerBase());
  const box = useRef<HTMLDivElement>(null);
  const server = getServerBase();

  useEffect(() => {
    if (!open) return;
    const onDown = (event: globalThis.MouseEvent) => {
      if (!box.current?.contains(event.target as Node)) onClose();
    };
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    document.addEventListener("mousedown", onDown);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onDown);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, onClose]);

  const chooseLanguage = (code: string | null) => {
    setGlobalLanguage(code);
    meApi.setLanguage(code).catch((error: unknown) => console.warn("[language]", error));
  };

  const row = (label: string, value: string | null, action: (event: MouseEvent) => void, className = "account-row") => (
    <button
      type="button"
      role="menuitem"
      className={className}
      onClick={(event) => {
        onClose();
        action(event);
      }}
    >
      <span>{label}</span>
      {value !== null ? <span className="account-row-value">{value}</span> : null}
    </button>
  );

  const languageLabel = language ? (languages.find((l) => l.code === language)?.name ?? languageName(language) ?? language) : "Original";
  const openLanguages = (event: MouseEvent) => {
    const entries: KitMenuEntry[] = [
      { label: "Original", checked: language === null, onSelect: () => chooseLanguage(null) },
      ...languages.map((option) => ({ label: option.name, checked: option.code === language, onSelect: () => chooseLanguage(option.code) })),
    ];
    if (hasCanvasOverrides()) entries.push(SEPARATOR, { label: "Reset cells set individually", onSelect: clearCanvasOverrides });
    contextMenu.open(event, entries);
  };

  return (
    <div className="sidebar-foot" ref={box}>
      {open ? (
        <div className="account-popover account-popover-bottom" role="menu" aria-label="Account" style={{ width: 240 }}>
          <div className="account-head">
            <Avatar user={user} size={36} />
            <div>
              <div className="account-name">{user.name || serverName(server)}</div>
              {user.name ? (
                <div className="account-mail">
                  {user.email} · {serverName(server)}
                </div>
              ) : null}
            </div>
          </div>
          {listAccounts(offerCloud).map((account) => {
            const current = isCurrentAccount(account, user.id);
            return (
              <button
                key={`${account.server} ${account.userId}`}
                type="button"
                role="menuitem"
                className="account-row account-entry"
                onClick={() => {
                  onClose();
                  if (!current) switchAccount(account);
                }}
              >
                <span>{account.userId ? account.name || account.email : serverName(account.server)}</span>
                <span className="account-row-value">{current ? "✓" : account.userId ? serverName(account.server) : "Sign in"}</span>
              </button>
            );
          })}
          {row("Add account…", null, onAddAccount)}
          <hr />
          {row("Account settings", null, onAccountSettings)}
          {row("Language", languageLabel, openLanguages)}
          {row("Appearance", APPEARANCE_OPTIONS.find((o) => o.value === appearance)?.label ?? "System", (event) =>
            contextMenu.open(
              event,
              APPEARANCE_OPTIONS.map((option) => ({
                label: option.label,
                checked: option.value === appearance,
                onSelect: () => setAppearance(option.value),
              })),
            ),
          )}
          {row("What's new", `v${version}`, () => void openExternal(CHANGELOG_URL).catch((error: unknown) => console.warn("[opener]", error)))}
          {row("Keyboard shortcuts", shortcutLabel("app.shortcuts"), openShortcutsDialog)}
          <hr />
          {row("Sign out", null, onLogout, "account-row danger")}
        </div>
      ) : null}
      <button type="button" className="sidebar-account" aria-haspopup="menu" aria-expanded={open} onClick={onToggle}>
        <Avatar user={user} size={28} />
        <span className="sidebar-account-text">
          <span className="account-name">{user.name || user.email}</span>
          {user.name ? <span className="account-mail">{user.email}</span> : null}
        </span>
      </button>
    </div>
  );
}
