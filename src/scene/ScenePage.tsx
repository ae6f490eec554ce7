import { useEffect, useMemo, useState } from "react";
import { ActivityFeed } from "../activity/ActivityFeed";
import { HistoryDock } from "../activity/HistoryDock";
import { AddCellsSheet } from "../addCells/AddCellsSheet";
import { EmptySceneStarter } from "../addCells/EmptySceneStarter";
import { CellGrid } from "../cells/CellGrid";
import { CellSheet } from "../cells/CellSheet";
import { useLastOpenJob } from "../cells/lastOpenJob";
import { SceneComposer } from "../composer/Composer";
import { MeetingBar } from "../composer/MeetingBar";
import { PendingUploads } from "../composer/PendingUploads";
import { SceneDropOverlay } from "../composer/SceneDropOverlay";
import { useSceneDrop } from "../composer/useSceneDrop";
import { AllJobsSheet } from "../jobs/AllJobsSheet";
import { JobSheet } from "../jobs/JobSheet";
import { scenesApi } from "../lib/api/scenes";
import { clearAnchorHash } from "../lib/addresses";
import { ancestorsOf } from "../lib/sceneTree";
import { getServerBase, getSessionToken } from "../lib/server";
import type { Cell, FullScene, PendingJob, Scene } from "../lib/types";
import { useQueryParam } from "../lib/urlState";
import { useWindowTitle } from "../lib/windowTitle";
import { ShareCellSheet } from "../people/ShareCellSheet";
import { ScheduleRunsSheet } from "../schedules/ScheduleRunsSheet";
import { SceneSettingsSheet } from "../settings/SceneSettingsSheet";
import { useDockPresent } from "../ui/dockStore";
import { useKeyBinding } from "../ui/keymap";
import { useToast } from "../ui/ToastHost";
import { cellActions, resizeCell } from "./cellActions";
import { JobsSection } from "./JobsSection";
import { LayerSections, PublishDialog, type SectionGridProps } from "./LayerSections";
import { layerSections, offersPrivate } from "./layers";
import { conversationState, historyDockOpen, jobExists, jobSheetHidden } from "./rightColumn";
import { ChildScenes, WorldScenes } from "./SceneCards";
import { SceneCrumbs } from "./SceneCrumbs";
import { SceneHeader } from "./SceneHeader";
import { SceneSkeleton } from "./SceneSkeleton";
import { SchedulesSection } from "./SchedulesSection";
import {
  childScenesOf,
  isWorldPage,
  jobCountsShown,
  jobRecords,
  listedJobs,
  visibleCells,
  type SceneSummary,
} from "./sceneModel";
import { sceneSend } from "./sceneSend";
import { dropCell, dropPart } from "./sectionDrops";
import { useLayerChrome } from "./useLayerChrome";
import { useHighlight } from "./useHighlight";
import { useNewNote } from "./useNewNote";
import { useRightColumn } from "./useRightColumn";
import { useSceneSchedules } from "./useSceneSchedules";
import { useSceneSharing } from "./useSceneSharing";
import { useSceneStore } from "./useSceneStore";
import { useSelection } from "./useSelection";
import { useSettingsSide } from "./useSettingsSide";
import { useShellReport } from "./useShellReport";
import { useTransferTargets } from "./useTransferTargets";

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
  const refetchScene = (options?: { keepError?: boolean }) => store.refetch(options);
  const fixed = !!fixture;
  const worldPage = isWorldPage(sceneId, worldId);
  const toast = useToast();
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
  const { chrome, audiences, loadChrome } = useLayerChrome(sceneId, snapshot?.assets ?? []);
  const sections = useMemo(() => layerSections(cells, chrome), [cells, chrome]);
  const targets = useTransferTargets(worldId, sceneId);

  const { selection, onToggleAnchor, focus, clear: clearSelection, partOver } = useSelection(sceneId, openCell?.id ?? null, !fixed);
  const tellActive = useShellReport(sceneId, snapshot, needsYou, onSceneChange);

  // --- open cell ---
  useEffect(() => {
    clearAnchorHash(asset);
    // A failed report of the opening is ignored.
    if (asset) scenesApi.cellOpened(sceneId, asset).catch(() => undefined);
  }, [asset, sceneId]);
  const note = useNewNote(store, asset, !fixed);
  const side = useSettingsSide(openCell?.id ?? null, setAsset);
  const setHighlight = useHighlight(snapshot);
  const [sharing, setSharing] = useState<string | null>(null);

  const actionsFor = (cell: Cell) =>
    cellActions(
      {
        store,
        sections,
        chrome,
        targets,
        open: (c) => setAsset(c.id),
        share: (c) => setSharing(c.id),
        openHistory: (c) => dispatch({ type: "openHistory", cell: { id: c.id, name: c.name } }),
        editSettings: side.openSettingsFor,
      },
      cell,
    );

  const closeCell = () => {
    setAsset(null);
    note.forgetJustMade();
    side.sheetBack();
  };

  // --- sharing the scene ---
  const sharingScene = useSceneSharing({
    sceneId,
    chrome,
    onPublished: async () => {
      loadChrome();
      await store.refetch();
    },
  });

  // --- the right column ---
  const { column, dispatch } = useRightColumn(initialPendingJob, [job, setJob], [asset, setAsset]);
  useLastOpenJob({ sceneId, openJobId: job, dockEmpty: !job && !column.pending && !asset, jobs: snapshot ? jobs : undefined, jobsFromService: fromService });
  const addDockedOpen = add !== null && dockPresent;
  const counts = jobCountsShown(snapshot?.jobCounts, jobs);
  const openJob = job ? (jobs.find((j) => j.id === job) ?? null) : null;

  // --- sending ---
  const send = sceneSend({
    store,
    ready: !!snapshot,
    askInShell: worldPage ? onAsk : undefined,
    selection,
    clearSelection,
    dispatch,
    tellActive,
  });

  // --- schedules ---
  const scheduling = useSceneSchedules(store, snapshot);

  // --- keys ---
  useKeyBinding("note.new", () => void note.newNote(), !fixed);
  useKeyBinding("scene.add", () => setAdd("1"), !fixed);
  useKeyBinding("app.refresh", () => void refetchScene(), !fixed);
  useKeyBinding("job.new", () => dispatch({ type: "newJob", anchors: openCell ? focus : undefined }));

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

  const renderGrid = ({ section, emptyLabel }: SectionGridProps) => (
    <CellGrid
      assets={section.cells}
      sceneId={sceneId}
      layerZone={section.zone}
      emptyLabel={emptyLabel}
      onSelect={(cell) => setAsset(cell.id)}
      onOrderChange={(ids) => store.reorder(ids)}
      onResize={(cell, size) => resizeCell(store, cell, size)}
      menuFor={actionsFor}
      onDropCell={(drop) => void dropCell(store, section.zone, drop)}
      onDropPart={(drop) => void dropPart(store, section.zone, drop, toast)}
      selection={selection}
      onToggleAnchor={onToggleAnchor}
      onOpenSettings={side.openSettingsFor}
      turnedId={side.turnedTile}
      onSettingsDone={side.tileDone}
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
      <SceneHeader
        store={store}
        snapshot={snapshot}
        sceneName={sceneName}
        fixed={fixed}
        world={world}
        crumbs={crumbs}
        onOpenSidebar={onOpenSidebar}
        sidebarCollapsed={sidebarCollapsed}
        linkCopied={sharingScene.linkCopied}
        onSearch={() => setSearch("1")}
        onAdd={() => setAdd("1")}
        onSettings={setSettings}
        onHistory={() => dispatch({ type: "openHistory", cell: null })}
        onShareScene={() => void sharingScene.shareScene()}
      />
      {!fixed ? <MeetingBar assets={snapshot?.assets ?? []} /> : null}
      {error ? <p className="error pad">{error}</p> : null}
      <div className="pane-drop-host tovrel-drop-host" {...fileDrop.dropProps}>
        {fileDrop.dragging ? <SceneDropOverlay /> : null}
        <div className="scene-body">
          <PendingUploads pending={fileDrop.pending} onDismiss={fileDrop.dismiss} />
          {!snapshot && !error ? (
            <SceneSkeleton />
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
                schedules={scheduling.schedules}
                pulsing={scheduling.pulsing}
                onEdit={scheduling.editSchedule}
                onViewRuns={scheduling.showRuns}
                onTogglePause={scheduling.togglePause}
                onTrigger={scheduling.triggerSchedule}
                onDelete={(cell) => void scheduling.deleteSchedule(cell)}
              />
              <LayerSections
                sceneId={sceneId}
                sections={sections}
                audiences={audiences}
                linkCopied={sharingScene.linkCopied}
                onShare={() => void sharingScene.shareScene()}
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
                    // A suggested prompt whose send fails is ignored; the person can pick it again.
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
          onClearSelection={clearSelection}
          draftScope="scene::new-job"
          placeholder={worldPage ? `Ask anything about ${sceneName || "this world"}…` : undefined}
          enablePrivate={worldPage || offersPrivate(chrome)}
          enableSchedule={!worldPage}
          editingSchedule={scheduling.editingSchedule}
          onSaveSchedule={scheduling.saveSchedule}
          onCancelEditSchedule={scheduling.stopEditing}
          onDeleteSchedule={(subscriptionId) => {
            const cell = scheduling.schedules.find((c) => c.external_id === subscriptionId);
            if (cell) void scheduling.deleteSchedule(cell);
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
        asset={scheduling.runsCell}
        jobs={jobRecords(snapshot?.jobs)}
        onClose={() => scheduling.showRuns(null)}
        onSelectJob={(id) => {
          scheduling.showRuns(null);
          dispatch({ type: "openJob", jobId: id });
        }}
        onTogglePause={() => scheduling.runsCell && scheduling.togglePause(scheduling.runsCell)}
        onTrigger={() => scheduling.runsCell && scheduling.triggerSchedule(scheduling.runsCell)}
      />
      <CellSheet
        asset={openCell}
        sceneId={sceneId}
        menuFor={actionsFor}
        selection={selection}
        onToggleAnchor={selection.length > 0 ? onToggleAnchor : undefined}
        autoFocusNote={!!openCell && openCell.id === note.justMade}
        onClose={closeCell}
        onNoteSaved={() => void refetchScene()}
        onAssetChanged={() => void refetchScene()}
        onSettingsChanged={() => void refetchScene()}
        onNoteContentChange={(content, name) => openCell && store.showNoteContent(openCell.id, content, name)}
        onNoteExitEmpty={note.dropEmptyNote}
        turned={!!openCell && side.turnedSheet === openCell.id}
        onToggleSettings={() => openCell && side.openSettingsFor(openCell)}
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
      {sharingScene.publishCount !== null ? (
        <PublishDialog
          count={sharingScene.publishCount}
          onClose={sharingScene.closePublish}
          onJustCopy={sharingScene.justCopy}
          onPublish={() => void sharingScene.publishAndCopy()}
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
