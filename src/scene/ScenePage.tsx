import { useCallback, useEffect, useMemo, useReducer, useRef, useState, type MouseEvent } from "react";
import { ActivityFeed } from "../activity/ActivityFeed";
import { HistoryDock } from "../activity/HistoryDock";
import { AddCellsSheet } from "../addCells/AddCellsSheet";
import { EmptySceneStarter } from "../addCells/EmptySceneStarter";
import type { CellMenuActions } from "../cells/CellMenu";
import { CellGrid } from "../cells/CellGrid";
import { CellSheet } from "../cells/CellSheet";
import type { CellSize } from "../cells/cellSize";
import { downloadPdf, downloadSpreadsheet } from "../cells/downloads";
import { useLastOpenJob } from "../cells/lastOpenJob";
import { partKey, useDropTarget, type PartDrag } from "../cells/partDrop";
import { SceneComposer, type ComposerMessage, type EditingSchedule } from "../composer/Composer";
import { MeetingBar } from "../composer/MeetingBar";
import { PendingUploads } from "../composer/PendingUploads";
import { SceneDropOverlay } from "../composer/SceneDropOverlay";
import { useSceneDrop } from "../composer/useSceneDrop";
import { AllJobsSheet } from "../jobs/AllJobsSheet";
import { JobSheet } from "../jobs/JobSheet";
import { cellsApi, providersApi } from "../lib/api/cells";
import { scenesApi, subscriptionsApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { clearAnchorHash } from "../lib/addresses";
import { cellFields, scheduleToSubscription, type Schedule } from "../lib/records";
import { getServerBase, getSessionToken } from "../lib/server";
import type { Cell, FullScene, PendingJob, Scene } from "../lib/types";
import { pushQueryParam, useQueryParam } from "../lib/urlState";
import { useWindowTitle } from "../lib/windowTitle";
import { SceneAudienceButton } from "../people/SceneAudienceButton";
import { ShareCellSheet } from "../people/ShareCellSheet";
import { ScheduleRunsSheet } from "../schedules/ScheduleRunsSheet";
import { SceneSettingsSheet } from "../settings/SceneSettingsSheet";
import { SceneTitle } from "../sceneIdentity/SceneTitle";
import { useDockPresent } from "../ui/dockStore";
import { ancestorsOf } from "../lib/sceneTree";
import { useContextMenu } from "../ui/ContextMenuProvider";
import { chordLabel, shortcutLabel, useKeyBinding } from "../ui/keymap";
import { useToast } from "../ui/ToastHost";
import type { CellDrop as SectionDrop } from "../cells/CellGrid";
import { JobsSection } from "./JobsSection";
import { LayerSections, PublishDialog, type SectionGridProps } from "./LayerSections";
import { conversationKey, EMPTY_CHROME, hasPublicLayer, isPrivateSlug, layerSections, offersPrivate, readChrome, zoneValue, type LayerAudience, type LayerChrome } from "./layers";
import { conversationState, historyDockOpen, initialRightColumn, jobExists, jobSheetHidden, rightColumnStep, type RightColumn, type RightColumnAction } from "./rightColumn";
import { ChildScenes, WorldScenes } from "./SceneCards";
import { SceneCrumbs } from "./SceneCrumbs";
import { SidebarButton } from "./SidebarButton";
import { deleteScheduleQuestion, newRunPulses, PULSE_MS, scheduleBeingEdited } from "./schedules";
import { SchedulesSection } from "./SchedulesSection";
import {
  childScenesOf,
  focusSelection,
  isWorldPage,
  jobCountsShown,
  jobRecords,
  listedJobs,
  scheduleCells,
  moveToSectionEdge,
  namedAnchors,
  resizedViewConfig,
  sceneSummary,
  summaryKey,
  toggleAnchor,
  transferTargets as transferTargetList,
  visibleCells,
  type Anchor,
  type SceneSummary,
  type TransferTarget,
} from "./sceneModel";
import { useSceneStore } from "./useSceneStore";

export type ScenePageProps = {
  sceneId: string;
  worldId?: string | null;
  fixture?: FullScene | null;
  onOpenSidebar?: () => void;
  sidebarCollapsed?: boolean;
  initialPendingJob?: PendingJob | null;
  onSceneChange?: (summary: SceneSummary) => void;
  world?: Scene | null;
  worldScenes?: Scene[] | null;
  onOpenScene?: (scene: Scene) => void;
  onOpenActivity?: () => void;
  onOpenFromActivity?: (sceneId: string, open: { asset?: string | null; job?: string | null }) => void;
  onAsk?: (job: PendingJob) => void;
};

const LINK_COPIED_MS = 1_200;
const HIGHLIGHT_MS = 1_800;


export function ScenePage({
  sceneId,
  worldId = null,
  fixture = null,
  onOpenSidebar,
  sidebarCollapsed = false,
  initialPendingJob = null,
  onSceneChange,
  world = null,
  worldScenes = null,
  onOpenScene,
  onOpenActivity,
  onOpenFromActivity,
  onAsk,
}: ScenePageProps) {
  const { store, snapshot, error, needsYou, fetched } = useSceneStore(sceneId, fixture);
  // The jobs and cells come from the service itself (or the demo's fixed scene), not only from a stored copy.
  const fromService = !!fixture || fetched;
  const setError = (text: string | null) => store.setError(text);
  const refetchScene = (options?: { keepError?: boolean }) => store.refetch(options);
  const fixed = !!fixture;
  const worldPage = isWorldPage(sceneId, worldId);
  const toast = useToast();
  const openMenu = useContextMenu();
  const dockPresent = useDockPresent();

  const [asset, setAsset] = useQueryParam("asset");
  const [job, setJob] = useQueryParam("job");
  const [settings, setSettings] = useQueryParam("settings");
  const [add, setAdd] = useQueryParam("add");
  const [allJobs, setAllJobs] = useQueryParam("alljobs");
  const setSearch = useQueryParam("search")[1];

  // --- derived lists ---
  const children = useMemo(() => childScenesOf(worldScenes, sceneId, worldPage), [worldScenes, sceneId, worldPage]);
  const cells = useMemo(() => visibleCells(snapshot?.assets ?? [], children, worldPage), [snapshot?.assets, children, worldPage]);
  const jobs = useMemo(() => listedJobs(snapshot?.jobs), [snapshot?.jobs]);
  const openCell = asset ? (cells.find((cell) => cell.id === asset) ?? null) : null;

  // --- layers ---
  const [chrome, setChrome] = useState<LayerChrome>(EMPTY_CHROME);
  const [audiences, setAudiences] = useState<LayerAudience | null>(null);
  const chromeLoad = useRef(0);
  const talkKey = conversationKey(snapshot?.assets ?? []);
  const loadChrome = useCallback(() => {
    const load = ++chromeLoad.current;
    let gone = false;
    const current = () => !gone && load === chromeLoad.current;
    scenesApi.layerChrome(sceneId).then(
      (answer) => current() && setChrome(readChrome(answer)),
      () => current() && setChrome(EMPTY_CHROME),
    );
    scenesApi.layerAudiences(sceneId).then(
      (answer) => current() && setAudiences(answer as LayerAudience),
      () => current() && setAudiences(null),
    );
    return () => {
      gone = true;
    };
  }, [sceneId]);
  useEffect(() => loadChrome(), [loadChrome, talkKey]);
  const sections = useMemo(() => layerSections(cells, chrome), [cells, chrome]);

  // --- transfer targets ---
  const [targets, setTargets] = useState<TransferTarget[]>([]);
  useEffect(() => {
    if (!worldId) return;
    let live = true;
    scenesApi.children(worldId).then(
      (list) => live && setTargets(transferTargetList(list, sceneId)),
      () => live && setTargets([]),
    );
    void providersApi.prefetch(worldId);
    return () => {
      live = false;
    };
  }, [worldId, sceneId]);

  // --- selection ---
  const [selection, setSelection] = useState<Anchor[]>([]);
  useEffect(() => setSelection([]), [sceneId]);
  const onToggleAnchor = useCallback((entry: Anchor) => setSelection((current) => toggleAnchor(current, entry)), []);
  const focus = useMemo(() => focusSelection(selection, openCell?.id ?? null), [selection, openCell?.id]);

  // --- reporting to the shell ---
  const summary = sceneSummary(sceneId, snapshot, needsYou);
  const reported = useRef("");
  const changeRef = useRef(onSceneChange);
  changeRef.current = onSceneChange;
  useEffect(() => {
    const key = summaryKey(summary);
    if (!summary || key === reported.current) return;
    reported.current = key;
    changeRef.current?.(summary);
  });
  const tellActive = () => onSceneChange?.({ id: sceneId, mine: true, last_activity_at: new Date().toISOString() });

  // --- open cell ---
  useEffect(() => {
    clearAnchorHash(asset);
    if (asset) scenesApi.cellOpened(sceneId, asset).catch(() => undefined);
  }, [asset, sceneId]);
  const [justMadeNote, setJustMadeNote] = useState<string | null>(null);
  // The note made last stays a candidate for removal until its editor reports how it was left.
  const leftNote = useRef<string | null>(null);
  const openAsset = useRef(asset);
  openAsset.current = asset;
  const [turnedTile, setTurnedTile] = useState<string | null>(null);
  const [turnedSheet, setTurnedSheet] = useState<string | null>(null);
  const [highlight, setHighlight] = useState<string | null>(null);
  const [sharing, setSharing] = useState<string | null>(null);

  // --- edits ---
  const reorder = (ids: string[]) => store.reorder(ids);
  const setViewConfig = (cell: Cell, change: (viewConfig: Record<string, unknown>) => Record<string, unknown>) => store.setViewConfig(cell, change);
  const resize = (cell: Cell, size: CellSize) => setViewConfig(cell, (viewConfig) => resizedViewConfig({ ...cell, view_config: viewConfig }, size));
  const removeCell = (cell: Cell) => store.remove(cell.id);
  const copy = (text: string) => navigator.clipboard.writeText(text);

  const actionsFor = (cell: Cell): CellMenuActions => {
    const section = sections.find((s) => s.cells.some((c) => c.id === cell.id));
    const toTop = section ? moveToSectionEdge(section.cells, cell.id, "top") : null;
    const toBottom = section ? moveToSectionEdge(section.cells, cell.id, "bottom") : null;
    return {
      onOpen: (c: Cell) => setAsset(c.id),
      onDownloadPdf: (c: Cell) => downloadPdf({ serverBaseUrl: getServerBase(), authToken: getSessionToken() }, c),
      onDownloadData: (c: Cell) => downloadSpreadsheet({ serverBaseUrl: getServerBase(), authToken: getSessionToken() }, c),
      onResize: resize,
      onToggleHideTitle: (c: Cell, hide: boolean) => setViewConfig(c, (viewConfig) => ({ ...viewConfig, hide_title: hide })),
      onToggleInteractive: (c: Cell, on: boolean) => setViewConfig(c, (viewConfig) => ({ ...viewConfig, interactive: on })),
      onToggleShareHidden: (c: Cell, hide: boolean) => store.setShareHidden(c, hide),
      onMoveLayer: (c: Cell, value: string | null) => void store.moveLayer(c, value),
      layerDestinations: chrome.layerDestinations,
      onShareByLink: (c: Cell) => store.shareByLink(c.id, copy),
      onResetShareLink: (c: Cell) => store.resetShareLink(c.id, copy),
      onUnshareLink: (c: Cell) => store.unshareLink(c.id),
      onShare: (c: Cell) => setSharing(c.id),
      onTransferAsset: (c: Cell, targetId: string, mode: "copy" | "move") => store.transfer(c, targetId, mode),
      transferTargets: targets,
      onOpenHistory: (c: Cell) => dispatch({ type: "openHistory", cell: { id: c.id, name: c.name } }),
      onRemove: removeCell,
      onEditAsset: cell.type === "tovrel/scene" ? undefined : openSettingsFor,
      onMoveToEdge: (_cell: Cell, top: boolean) => {
        const order = top ? toTop : toBottom;
        if (order) reorder(order);
      },
      canMoveToTop: toTop !== null,
      canMoveToBottom: toBottom !== null,
    };
  };

  // The settings side: the open cell's sheet turns; a big tile turns in place; a small one opens.
  function openSettingsFor(cell: Cell) {
    if (openCell?.id === cell.id) setTurnedSheet((turned) => (turned === cell.id ? null : cell.id));
    else if (turnedTile === cell.id) setTurnedTile(null);
    else if ((cell.view_config?.widget_rows ?? 0) >= 4) setTurnedTile(cell.id);
    else {
      setTurnedTile(null);
      setAsset(cell.id);
      // The sheet turns once it is open, so it opens on its front and then shows the turn.
      requestAnimationFrame(() => setTurnedSheet(cell.id));
    }
  }

  const newNote = async () => {
    if (fixed) return;
    try {
      const made = await cellsApi.create(sceneId, {
        name: "Untitled note",
        type: "tovrel/note",
        externalId: "",
        metadata: { content: "", content_updated_at: new Date().toISOString() },
        view_config: { widget_size: 4, widget_rows: 1 },
      });
      await refetchScene();
      setJustMadeNote(made.id);
      leftNote.current = made.id;
      pushQueryParam("asset", made.id);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  const closeCell = () => {
    setAsset(null);
    setJustMadeNote(null);
    setTurnedSheet(null);
  };

  // The editor reports an empty note as it is left; only the note just made, once closed, goes.
  const dropEmptyNote = () => {
    const note = leftNote.current;
    if (!note || openAsset.current === note) return;
    leftNote.current = null;
    store.remove(note);
  };

  // --- drops into sections ---
  const dropCell = (zone: string) => async ({ asset: cell, index, order }: SectionDrop) => {
    const next = order.filter((id) => id !== cell.id);
    next.splice(index, 0, cell.id);
    reorder(next);
    await store.moveLayer(cell, zoneValue(zone));
  };

  const dropPart = (zone: string) => async ({ part, index, order }: { part: PartDrag; index: number; order: string[] }) => {
    try {
      let made: Cell | null | undefined;
      if (part.make) {
        made = await part.make();
        if (!made) return;
      } else made = (await cellsApi.createFromPart(sceneId, partKey(part), { sort_order: index, widget_size: 4, widget_rows: 2 })) as Cell;
      const cell = made;
      store.place(cell, index, order);
      const isPrivate = isPrivateSlug(cell.layer_slug);
      if (zone === "mine" && !isPrivate) await store.moveLayer(cell, "mine");
      else if (zone.startsWith("layer:") && !isPrivate) await store.moveLayer(cell, zoneValue(zone));
      if (isPrivate && zone !== "mine") toast(`Only you see ${part.name}: it reads through ${part.sourceName}, which is yours alone`);
      else if (zone === "public") toast(`${part.name} is with the team; move it to Public from its menu to publish it`);
    } catch (failure) {
      setError(errorText(failure));
    }
  };

  // --- sharing the scene ---
  const [publishCount, setPublishCount] = useState<number | null>(null);
  const [linkCopied, setLinkCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);
  const copySceneLink = async () => {
    try {
      const { url } = await scenesApi.getShareLink(sceneId);
      await copy(url);
      setLinkCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setLinkCopied(false), LINK_COPIED_MS);
    } catch {
      // Copying is a convenience; a failure leaves the button as it was.
    }
  };
  const shareScene = async () => {
    if (!hasPublicLayer(chrome)) {
      const answer = await scenesApi.publishToLink(sceneId, { dry: true }).catch(() => null);
      if (answer) {
        setPublishCount(typeof answer.moved === "number" ? answer.moved : 0);
        return;
      }
    }
    await copySceneLink();
  };
  const publishAndCopy = async () => {
    setPublishCount(null);
    try {
      await scenesApi.publishToLink(sceneId);
      loadChrome();
      await refetchScene();
      await copySceneLink();
    } catch {
      // The dialog is gone; the scene stays as the service left it.
    }
  };

  // --- the right column ---
  const [column, dispatchColumn] = useReducer(
    (_state: RightColumn, step: RightColumn) => step,
    initialPendingJob,
    (pending) => initialRightColumn(pending),
  );
  const columnRef = useRef(column);
  columnRef.current = column;
  const dispatch = (action: RightColumnAction) => {
    const step = rightColumnStep(columnRef.current, action, job);
    columnRef.current = step.state;
    dispatchColumn(step.state);
    if (step.job !== undefined && step.job !== job) setJob(step.job);
  };
  const lastJob = useRef(job);
  useEffect(() => {
    if (lastJob.current === job) return;
    lastJob.current = job;
    if (job && asset && !columnRef.current.justCreated) setAsset(null);
    dispatch({ type: "jobChanged" });
  });
  useLastOpenJob({ sceneId, openJobId: job, dockEmpty: !job && !column.pending && !asset, jobs: snapshot ? jobs : undefined, jobsFromService: fromService });
  const addDockedOpen = add !== null && dockPresent;
  const counts = jobCountsShown(snapshot?.jobCounts, jobs);
  const openJob = job ? (jobs.find((j) => j.id === job) ?? null) : null;

  // --- sending ---
  const send = async (message: ComposerMessage) => {
    setError(null);
    if (!snapshot) return;
    if (worldPage && onAsk) {
      onAsk({ message: message.message, file_urls: message.file_urls, ...(message.agent_id ? { agent_id: message.agent_id } : {}), ...(message.is_private ? { is_private: true } : {}) });
      return;
    }
    const anchors = namedAnchors(selection);
    if (message.schedule) {
      try {
        await subscriptionsApi.create({ scene_id: sceneId, ...scheduleToSubscription(message.message, { ...message.schedule, ...(anchors ? { anchors } : {}) }) });
        setSelection([]);
        await refetchScene();
      } catch (failure) {
        setError(errorText(failure));
        throw failure;
      }
      return;
    }
    dispatch({
      type: "send",
      pending: {
        message: message.message,
        file_urls: message.file_urls,
        ...(message.agent_id ? { agent_id: message.agent_id } : {}),
        ...(message.is_private ? { is_private: true } : {}),
        ...(anchors ? { anchors } : {}),
      },
    });
    dispatch({ type: "showJobTab" });
    setSelection([]);
    tellActive();
  };

  // --- schedules ---
  const schedules = useMemo(() => scheduleCells(snapshot?.assets ?? []), [snapshot?.assets]);
  const [editingSchedule, setEditingSchedule] = useState<EditingSchedule | null>(null);
  const [runsCellId, setRunsCellId] = useState<string | null>(null);
  const runsCell = runsCellId ? (schedules.find((cell) => cell.id === runsCellId) ?? null) : null;
  const [pulsing, setPulsing] = useState<ReadonlySet<string>>(new Set());
  const pulse = useCallback((id: string) => {
    setPulsing((current) => new Set(current).add(id));
    setTimeout(
      () =>
        setPulsing((current) => {
          const next = new Set(current);
          next.delete(id);
          return next;
        }),
      PULSE_MS,
    );
  }, []);
  const seenJobs = useRef<Set<string> | null>(null);
  useEffect(() => {
    if (!snapshot?.jobs) return;
    const step = newRunPulses(seenJobs.current, jobRecords(snapshot.jobs));
    seenJobs.current = step.seen;
    step.pulse.forEach(pulse);
  }, [snapshot?.jobs, pulse]);

  const scheduleAction = async (action: () => Promise<unknown>) => {
    try {
      await action();
      await refetchScene();
    } catch (failure) {
      setError(errorText(failure));
    }
  };
  const saveSchedule = async (subscriptionId: string, text: string, schedule: Schedule) => {
    try {
      await subscriptionsApi.update(subscriptionId, scheduleToSubscription(text, schedule));
      setEditingSchedule(null);
      await refetchScene();
    } catch (failure) {
      setError(errorText(failure));
      throw failure;
    }
  };
  const togglePause = (cell: Cell) =>
    void scheduleAction(() => subscriptionsApi.update(cell.external_id ?? "", { enabled: cellFields(cell).enabled === false }));
  const triggerSchedule = (cell: Cell) => {
    pulse(cell.id);
    void scheduleAction(() => subscriptionsApi.trigger(cell.external_id ?? ""));
  };
  const deleteSchedule = async (cell: Cell) => {
    if (!window.confirm(deleteScheduleQuestion(cell.name))) return;
    if (editingSchedule?.jobId === cell.external_id) setEditingSchedule(null);
    if (runsCellId === cell.id) setRunsCellId(null);
    try {
      await subscriptionsApi.remove(cell.external_id ?? "");
      await refetchScene();
    } catch (failure) {
      setError(errorText(failure));
      await refetchScene({ keepError: true });
    }
  };

  useDropTarget(fixed ? null : "composer", {
    over: () => setPartOver(true),
    leave: () => setPartOver(false),
    drop: (part) => {
      setPartOver(false);
      if (part.make) return;
      const entry: Anchor = { asset_id: part.sourceId, anchor: `part[${part.ref}]`, title: part.name };
      setSelection((current) => (current.some((e) => e.asset_id === entry.asset_id && e.anchor === entry.anchor) ? current : toggleAnchor(current, entry)));
    },
  });
  const [partOver, setPartOver] = useState(false);

  // --- keys ---
  useKeyBinding("note.new", () => void newNote(), !fixed);
  useKeyBinding("scene.add", () => setAdd("1"), !fixed);
  useKeyBinding("app.refresh", () => void refetchScene(), !fixed);
  useKeyBinding("job.new", () => dispatch({ type: "newJob", anchors: openCell ? focus : undefined }));

  // --- highlight ---
  useEffect(() => {
    if (!highlight) return;
    const element = document.querySelector(`[data-asset-id="${CSS.escape(highlight)}"]`);
    if (!element) return;
    element.scrollIntoView?.({ behavior: "smooth", block: "center" });
    element.animate?.([{ boxShadow: "0 0 0 3px var(--accent, #7aa2ff)" }, { boxShadow: "0 0 0 0 transparent" }], { duration: HIGHLIGHT_MS, easing: "ease-out" });
    setHighlight(null);
  }, [highlight, snapshot]);

  // --- file drop ---
  const fileDrop = useSceneDrop({ baseUrl: getServerBase(), authToken: getSessionToken(), sceneId, enabled: !fixed, onAdded: () => void refetchScene() });

  // --- window title ---
  const sceneName = typeof snapshot?.name === "string" ? snapshot.name : "";
  const jobTitle = openJob ? openJob.title || openJob.prompt || "" : "";
  useWindowTitle(
    openCell
      ? [openCell.name, sceneName]
      : job
        ? [jobTitle, sceneName]
        : column.pending
          ? ["New job", sceneName]
          : settings
            ? ["Settings", sceneName]
            : [sceneName, world?.name],
  );

  // --- page menu ---
  const openPageMenu = (event: MouseEvent) =>
    openMenu.open(event, [
      { label: "Add to scene", onSelect: () => setAdd("1") },
      ...(snapshot && !fixed ? [{ label: "People", onSelect: () => setSettings("members") }] : []),
      { label: "History", onSelect: () => dispatch({ type: "openHistory", cell: null }) },
      { label: "Scene settings", onSelect: () => setSettings("1") },
      { label: linkCopied ? "Link copied" : "Copy share link", onSelect: () => void shareScene() },
      { type: "separator" },
      { label: `Point at cells   ${chordLabel("shift")}-click`, disabled: true, onSelect: () => undefined },
    ]);

  const renderGrid = ({ section, emptyLabel }: SectionGridProps) => (
    <CellGrid
      assets={section.cells}
      sceneId={sceneId}
      layerZone={section.zone}
      emptyLabel={emptyLabel}
      onSelect={(cell) => setAsset(cell.id)}
      onOrderChange={reorder}
      onResize={resize}
      menuFor={actionsFor}
      onDropCell={(drop) => void dropCell(section.zone)(drop)}
      onDropPart={(drop) => void dropPart(section.zone)(drop)}
      selection={selection}
      onToggleAnchor={onToggleAnchor}
      onOpenSettings={openSettingsFor}
      turnedId={turnedTile}
      onSettingsDone={() => setTurnedTile(null)}
      sharedLayout={section.zone !== "mine"}
    />
  );

  const crumbs =
    !worldPage && !fixed && worldScenes ? (
      <SceneCrumbs world={sidebarCollapsed ? world : null} above={ancestorsOf(worldScenes, sceneId).filter((s) => s.id !== worldId)} onOpen={(s) => onOpenScene?.(s)} />
    ) : null;

  const empty = !!snapshot && (!worldPage || children.length === 0) && cells.length === 0 && jobs.length === 0;

  return (
    <div className="scene-pane">
      <header className="scene-nav">
        <div className="scene-nav-lead">
          {onOpenSidebar ? <SidebarButton collapsed={sidebarCollapsed} onClick={onOpenSidebar} /> : null}
          <SceneTitle
            name={sceneName}
            iconName={snapshot?.icon_name}
            iconUrl={snapshot?.icon_url}
            tint={snapshot?.tint}
            sceneId={sceneId}
            editable={!!snapshot && !fixed}
            onSave={(patch) => store.saveTitle(patch)}
            crumbs={crumbs}
          />
        </div>
        <button type="button" className="search-trigger" title={`Search or ask (${shortcutLabel("palette")})`} onClick={() => setSearch("1")}>
          Search or ask <kbd>{shortcutLabel("palette")}</kbd>
        </button>
        <div className="scene-nav-trail">
          {snapshot && !fixed ? (
            <SceneAudienceButton
              sceneId={sceneId}
              worldName={world?.name || "the world"}
              worldMark={world?.icon_name || "building.2"}
              shared={snapshot.is_visible_to_org !== false}
              revision={snapshot.updated_at}
              onSetShared={(shared) => store.setShared(shared)}
              onManagePeople={() => setSettings("members")}
            />
          ) : null}
          <button type="button" className="scene-nav-add" title="Add to scene" aria-label="Add to scene" data-zoom-source="add-assets" onClick={() => setAdd("1")}>
            +
          </button>
          <button
            type="button"
            className="scene-nav-more"
            aria-label="More actions"
            onClick={openPageMenu}
          >
            ⋯
          </button>
        </div>
      </header>
      {!fixed ? <MeetingBar assets={snapshot?.assets ?? []} /> : null}
      {error ? <p className="error pad">{error}</p> : null}
      <div className="pane-drop-host tovrel-drop-host" {...fileDrop.dropProps}>
        {fileDrop.dragging ? <SceneDropOverlay /> : null}
        <div className="scene-body">
          <PendingUploads pending={fileDrop.pending} onDismiss={fileDrop.dismiss} />
          {!snapshot && !error ? (
            <div className="scene-skel" aria-hidden="true">
              <div className="scene-skel-section">
                <div className="skel skel-line short" />
                <div className="scene-skel-jobs">
                  <div className="skel skel-job" />
                  <div className="skel skel-job" />
                  <div className="skel skel-job" />
                </div>
              </div>
              <div className="scene-skel-section">
                <div className="skel skel-line short" />
                <div className="scene-skel-grid">
                  {[0, 1, 2, 3, 4, 5].map((n) => (
                    <div key={n} className="skel skel-tile" />
                  ))}
                </div>
              </div>
            </div>
          ) : null}
          {snapshot ? (
            <>
              {worldPage && worldId ? (
                <WorldScenes all={worldScenes ?? []} top={children} worldId={worldId} onOpen={(scene) => onOpenScene?.(scene)} />
              ) : (
                <ChildScenes children={children} all={worldScenes ?? []} onOpen={(scene) => onOpenScene?.(scene)} />
              )}
              <JobsSection
                jobs={jobs}
                cells={cells}
                counts={counts}
                privateHidden={snapshot.jobCounts?.privateHidden}
                worldPage={worldPage}
                onOpenJob={(id) => dispatch({ type: "openJob", jobId: id })}
                onShowAll={(filter) => setAllJobs(filter)}
                onChanged={() => void refetchScene()}
              />
              <SchedulesSection
                schedules={schedules}
                pulsing={pulsing}
                onEdit={(cell) => setEditingSchedule(scheduleBeingEdited(cell))}
                onViewRuns={(cell) => setRunsCellId(cell.id)}
                onTogglePause={togglePause}
                onTrigger={triggerSchedule}
                onDelete={(cell) => void deleteSchedule(cell)}
              />
              <LayerSections
                sceneId={sceneId}
                sections={sections}
                audiences={audiences}
                linkCopied={linkCopied}
                onShare={() => void shareScene()}
                onLayersChanged={loadChrome}
                onLayerDeleted={() => {
                  loadChrome();
                  void refetchScene();
                }}
                renderGrid={renderGrid}
              />
              {worldPage && worldId && ((worldScenes ?? []).some((scene) => scene.id !== worldId) || jobs.length > 0) ? (
                <section className="canvas-section world-page-activity">
                  <button type="button" className="section-label section-label-button" title="All of the world's activity" onClick={onOpenActivity}>
                    Activity
                  </button>
                  <ActivityFeed
                    layout="page"
                    sceneId={worldId}
                    authToken={getSessionToken()}
                    serverBaseUrl={getServerBase()}
                    onOpenCell={(cell, scene) => scene && onOpenFromActivity?.(scene.id, { asset: cell.id })}
                    onOpenJob={(jobId, scene) => scene && onOpenFromActivity?.(scene.id, { job: jobId })}
                  />
                </section>
              ) : null}
              {empty ? (
                worldId ? (
                  <EmptySceneStarter
                    orgId={worldId}
                    sceneId={sceneId}
                    onBrowseAll={() => setAdd("1")}
                    onPickProvider={(id) => setAdd(id)}
                    onPromptClick={(prompt) => void send({ message: prompt, file_urls: [] }).catch(() => undefined)}
                  />
                ) : (
                  <p className="empty-jobs">Empty scene. Add a cell or start a job below.</p>
                )
              ) : null}
            </>
          ) : null}
        </div>
      </div>
      <div data-part-drop={fixed ? undefined : "composer"} className={fixed ? undefined : partOver ? "part-drop-composer is-over" : "part-drop-composer"}>
        <SceneComposer
          sceneId={sceneId}
          orgId={worldId}
          disabled={!snapshot}
          onSend={send}
          selection={selection}
          assetById={new Map(cells.map((cell) => [cell.id, cell]))}
          onClearSelection={() => setSelection([])}
          draftScope="scene::new-job"
          placeholder={worldPage ? `Ask anything about ${sceneName || "this world"}…` : undefined}
          enablePrivate={worldPage || offersPrivate(chrome)}
          enableSchedule={!worldPage}
          editingSchedule={editingSchedule}
          onSaveSchedule={saveSchedule}
          onCancelEditSchedule={() => setEditingSchedule(null)}
          onDeleteSchedule={(subscriptionId) => {
            const cell = schedules.find((c) => c.external_id === subscriptionId);
            if (cell) void deleteSchedule(cell);
          }}
        />
      </div>
      <JobSheet
        jobId={job}
        job={openJob}
        sceneJobs={jobs}
        sceneName={sceneName}
        allJobsCount={counts.open + counts.done}
        pendingNewJob={column.pending}
        sceneId={sceneId}
        orgId={worldId}
        focusSelection={focus}
        title={jobTitle}
        hiddenBehindHistory={jobSheetHidden(column, addDockedOpen)}
        onShowHistory={() => dispatch({ type: "openHistory", cell: null })}
        onClose={() => {
          dispatch({ type: "closeJob" });
          void refetchScene();
        }}
        onNewJob={() => dispatch({ type: "newJob", anchors: openCell ? focus : undefined })}
        onSent={tellActive}
        onJobCreated={(id) => {
          dispatch({ type: "jobCreated", jobId: id });
          void refetchScene();
        }}
        onOpenJob={(id) => dispatch({ type: "openJob", jobId: id })}
        onShowAllJobs={() => setAllJobs("1")}
        onLayerMoved={() => void refetchScene()}
        onJobChanged={() => void refetchScene()}
      />
      <HistoryDock
        sceneId={sceneId}
        open={historyDockOpen(column, addDockedOpen)}
        hasJob={jobExists(column, job)}
        openCell={openCell ? { id: openCell.id, name: openCell.name } : null}
        cell={column.historyCell}
        onCell={(cell) => dispatch({ type: "openHistory", cell })}
        onShowJob={() => dispatch({ type: "showJobTab" })}
        onOpenJob={(id) => dispatch({ type: "openJob", jobId: id })}
        onClose={() => dispatch({ type: "closeHistory" })}
      />
      <AllJobsSheet
        open={allJobs !== null}
        sceneId={sceneId}
        initialFilter={allJobs === "sessions" ? "sessions" : "open"}
        counts={snapshot?.jobCounts}
        seedJobs={jobs}
        assets={cells}
        onClose={() => setAllJobs(null)}
        onSelectJob={(id) => {
          setAllJobs(null);
          dispatch({ type: "openJob", jobId: id });
        }}
      />
      <ScheduleRunsSheet
        asset={runsCell}
        jobs={jobRecords(snapshot?.jobs)}
        onClose={() => setRunsCellId(null)}
        onSelectJob={(id) => {
          setRunsCellId(null);
          dispatch({ type: "openJob", jobId: id });
        }}
        onTogglePause={() => runsCell && togglePause(runsCell)}
        onTrigger={() => runsCell && triggerSchedule(runsCell)}
      />
      <CellSheet
        asset={openCell}
        sceneId={sceneId}
        menuFor={actionsFor}
        selection={selection}
        onToggleAnchor={selection.length > 0 ? onToggleAnchor : undefined}
        autoFocusNote={!!openCell && openCell.id === justMadeNote}
        onClose={closeCell}
        onNoteSaved={() => void refetchScene()}
        onAssetChanged={() => void refetchScene()}
        onSettingsChanged={() => void refetchScene()}
        onNoteContentChange={(content, name) => openCell && store.showNoteContent(openCell.id, content, name)}
        onNoteExitEmpty={dropEmptyNote}
        turned={!!openCell && turnedSheet === openCell.id}
        onToggleSettings={() => openCell && openSettingsFor(openCell)}
        conversation={{ ...conversationState(column, job, focus), show: () => dispatch({ type: "showConversation", anchors: focus }) }}
      />
      {sharing && cells.some((c) => c.id === sharing) ? (
        <ShareCellSheet
          asset={cells.find((c) => c.id === sharing)!}
          sceneId={sceneId}
          onClose={() => setSharing(null)}
          onOpenJob={(id) => dispatch({ type: "openJob", jobId: id })}
          onLinkOn={(url) => store.setLinkShared(sharing, true, url)}
          onCopyLink={(c) => actionsFor(c).onShareByLink?.(c)}
          onResetLink={(c) => actionsFor(c).onResetShareLink?.(c)}
          onUnshareLink={(c) => actionsFor(c).onUnshareLink?.(c)}
        />
      ) : null}
      {publishCount !== null ? (
        <PublishDialog
          count={publishCount}
          onClose={() => setPublishCount(null)}
          onJustCopy={() => {
            setPublishCount(null);
            void copySceneLink();
          }}
          onPublish={() => void publishAndCopy()}
        />
      ) : null}
      <SceneSettingsSheet
        scene={settings && snapshot ? (snapshot as Scene) : null}
        section={settings ?? "1"}
        onSection={(section) => setSettings(section)}
        onClose={() => setSettings(null)}
        onUpdated={(scene) => {
          store.takeScene(scene);
          // The shell finds the scene by its handle in the address; it must know a new one first.
          if (typeof scene.slug === "string") onSceneChange?.({ id: sceneId, slug: scene.slug, former_slugs: scene.former_slugs });
        }}
        isWorld={worldPage}
      />
      {worldId ? (
        <AddCellsSheet
          open={add !== null}
          initialProviderId={add && add !== "1" ? add : null}
          orgId={worldId}
          sceneId={sceneId}
          existingAssets={snapshot?.assets ?? []}
          docked={dockPresent}
          onShowJob={jobExists(column, job) ? () => dispatch({ type: "showJobTab" }) : undefined}
          onClose={() => setAdd(null)}
          onAssetAdded={(cell) => {
            void refetchScene();
            if (dockPresent) setHighlight(cell.id);
          }}
          onCreated={(cell) => {
            if (!dockPresent) setAdd(null);
            setHighlight(cell.id);
          }}
          onAssetRemoved={() => void refetchScene()}
        />
      ) : null}
    </div>
  );
}
