import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Anchor } from "../conversationModel/anchors";
import { SceneComposer, type ComposerMessage } from "../composer/Composer";
import { useResolvedTheme, getResolvedTheme } from "../lib/appearance";
import { jobPageUrl, serviceOrigin } from "../lib/peerPages";
import { readQueryParam } from "../lib/urlState";
import { DockEdge } from "../ui/DockEdge";
import { useDockPresent } from "../ui/dockStore";
import { useEscapeLayer } from "../ui/escapeLayers";
import { usePopOut } from "../ui/usePopOut";
import { tooltipShortcut, useKeyBinding } from "../ui/keymap";
import {
  acceptPageMessage,
  draftScopeFor,
  followUpMessage,
  nextFrameRecord,
  pendingHandOver,
  SCROLL_SERIES_MS,
  selectionKey,
  withoutToken,
  type ChatPageKind,
  type FrameRecord,
} from "./chatFrame";
import { JobContextMenu } from "./JobContextMenu";
import { JobSwitcher } from "./JobSwitcher";
import { jobsApi } from "../lib/api";
import { jobBadge, type Job, type PendingJob } from "../lib/jobStatus";
import { FromService } from "../ui/FromService";
import { ControlGlyph } from "../icons/controlIcons";

export type JobSheetProps = {
  jobId: string | null;
  job: Job | null;
  sceneJobs: Job[];
  sceneName: string;
  allJobsCount: number;
  pendingNewJob: PendingJob | null;
  sceneId: string;
  orgId: string | null | undefined;
  focusSelection: Anchor[];
  title: string;
  hiddenBehindHistory: boolean;
  onShowHistory: () => void;
  onClose: () => void;
  onNewJob: () => void;
  onSent: () => void;
  onJobCreated: (jobId: string) => void;
  onOpenJob: (jobId: string) => void;
  onShowAllJobs: () => void;
  onLayerMoved: () => void;
  onJobChanged: () => void;
};

export const STILL_LOADING = "The chat is still loading…";

const FRAME_ALLOW = "clipboard-read; clipboard-write; microphone; camera; fullscreen";

function makeSrc(kind: ChatPageKind, id: string): string {
  return jobPageUrl(kind, id, getResolvedTheme(), readQueryParam("program_mode"));
}

type PageState = { frameReady: boolean; readySeen: boolean; pendingSent: boolean; streaming: boolean };
const FRESH: PageState = { frameReady: false, readySeen: false, pendingSent: false, streaming: false };

/** The job sheet: the service's chat page for a job in a frame, with the composer under it. */
export function JobSheet(props: JobSheetProps) {
  const { jobId, job, pendingNewJob, sceneId, title, hiddenBehindHistory, onClose, onNewJob, onJobCreated, onSent } = props;
  const open = !!jobId || !!pendingNewJob;
  const [, setRecordState] = useState<FrameRecord | null>(null);
  const [, setPageState] = useState<PageState>(FRESH);
  const [notice, setNotice] = useState<string | null>(null);
  const [clearedSelection, setClearedSelection] = useState<string | null>(null);
  const [switcherOpen, setSwitcherOpen] = useState(false);
  const [titleOverride, setTitleOverride] = useState<{ jobId: string; title: string } | null>(null);
  const frameRef = useRef<HTMLIFrameElement | null>(null);
  const dockPresent = useDockPresent();
  const popOut = usePopOut(open);
  const poppedOut = popOut.alt;
  const theme = useResolvedTheme();

  // The record and the page's flags live in refs that only their own updates write: the window
  // listener and the load handler run between renders, and a render that has not caught up with
  // an earlier update must never roll a flag such as "ready" back.
  const recordRef = useRef<FrameRecord | null>(null);
  const pageRef = useRef<PageState>(FRESH);
  const setRecord = useCallback((value: FrameRecord | null) => {
    recordRef.current = value;
    setRecordState(value);
  }, []);
  const updatePage = useCallback((change: (state: PageState) => PageState) => {
    pageRef.current = change(pageRef.current);
    setPageState(pageRef.current);
  }, []);

  // Computed during render so the frame element and the flags change together.
  const next = nextFrameRecord(recordRef.current, { open, jobId, pendingNewJob, sceneId, makeSrc });
  if (next !== recordRef.current) {
    const fresh = next?.seq !== recordRef.current?.seq;
    setRecord(next);
    if (fresh) {
      updatePage(() => FRESH);
      setNotice(null);
    }
  }
  const record = recordRef.current;
  const page = pageRef.current;

  const post = useCallback((message: Record<string, unknown>) => {
    frameRef.current?.contentWindow?.postMessage(message, serviceOrigin());
  }, []);

  // Hands the pending first message over when the page's flags allow it.
  const tryHandOver = useCallback(
    (state: PageState) => {
      const message = pendingHandOver(recordRef.current?.pending ?? null, state);
      if (!message) return state;
      post(message);
      return { ...state, pendingSent: true };
    },
    [post],
  );

  const onJobCreatedRef = useRef(onJobCreated);
  useLayoutEffect(() => {
    onJobCreatedRef.current = onJobCreated;
  });

  // Listening starts in the commit that puts the first frame in: a page that loads before the
  // passive effects run would otherwise say ready to nobody.
  useLayoutEffect(() => {
    const onMessage = (event: MessageEvent) => {
      const message = acceptPageMessage(event, frameRef.current?.contentWindow, serviceOrigin());
      if (!message) return;
      if (message.type === "tovrel:ready") {
        updatePage((state) => tryHandOver({ ...state, readySeen: true, frameReady: true }));
      } else if (message.type === "tovrel:jobCreated") {
        const current = recordRef.current;
        if (!current || current.jobId || !current.pending) return;
        setRecord({ ...current, jobId: message.jobId });
        onJobCreatedRef.current(message.jobId);
      } else {
        updatePage((state) => ({ ...state, streaming: message.streaming }));
      }
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [tryHandOver, updatePage, setRecord]);

  // The scroll series runs once per page, after it has both loaded and said it is ready.
  const [loadedSeq, setLoadedSeq] = useState(0);
  const seq = record?.seq ?? 0;
  const scrollStarted = loadedSeq === seq && page.readySeen;
  useEffect(() => {
    if (!scrollStarted) return;
    const timers = SCROLL_SERIES_MS.map((delay) => window.setTimeout(() => post({ type: "tovrel:scrollToBottom" }), delay));
    return () => timers.forEach((timer) => window.clearTimeout(timer));
  }, [scrollStarted, post]);

  const onFrameLoad = () => {
    updatePage((state) => tryHandOver({ ...state, frameReady: true }));
    setLoadedSeq(seq);
  };

  useEffect(() => {
    if (page.readySeen) post({ type: "tovrel:theme", theme });
  }, [theme, page.readySeen, post]);


  // The switcher belongs to the job it was opened on.
  useEffect(() => setSwitcherOpen(false), [open, jobId]);

  const rename = (newTitle: string) => {
    if (!jobId) return;
    setTitleOverride({ jobId, title: newTitle });
    jobsApi.patch(jobId, { title: newTitle }).then(props.onJobChanged, (error: unknown) => {
      console.error("[JobFrame] rename failed:", error);
      setTitleOverride((override) => (override?.jobId === jobId && override.title === newTitle ? null : override));
    });
  };

  useEffect(() => {
    if (!open) return;
    document.body.classList.add("sheet-open");
    return () => document.body.classList.remove("sheet-open");
  }, [open]);

  const closeStep = useCallback(() => {
    if (poppedOut) popOut.toBase();
    else onClose();
  }, [poppedOut, popOut, onClose]);
  useEscapeLayer(open && !hiddenBehindHistory, closeStep);
  // Escape already reaches the escape layer; the binding handles the other chords.
  useKeyBinding("job.close", (chord) => chord !== "escape" && closeStep(), open && !hiddenBehindHistory);
  useKeyBinding("job.expand", popOut.toggle, open && !hiddenBehindHistory);

  const shownSelection = useMemo(() => {
    const anchors = props.focusSelection;
    if (anchors.length === 0 || selectionKey(anchors) === clearedSelection) return null;
    return anchors;
  }, [props.focusSelection, clearedSelection]);

  const scope = draftScopeFor(jobId, !!pendingNewJob, sceneId);
  const lastScope = useRef(scope);
  const preserveDraft = !!lastScope.current?.startsWith("job-pending:") && !!scope?.startsWith("job:");
  useEffect(() => {
    lastScope.current = scope;
  }, [scope]);

  if (!open || !record) return null;

  const onSend = (sent: ComposerMessage) => {
    if (!page.readySeen) {
      setNotice(STILL_LOADING);
      // The composer puts the text back when the send fails.
      throw new Error(STILL_LOADING);
    }
    setNotice(null);
    post({ ...followUpMessage(sent, shownSelection) });
    onSent();
  };

  const streaming = page.streaming;
  const badge = job ? jobBadge(job).kind : null;
  const status = job ? (streaming && badge !== "needs" ? "run" : badge) : streaming ? "run" : null;
  const givenTitle = titleOverride && titleOverride.jobId === jobId ? titleOverride.title : title;
  const shownTitle = givenTitle || (jobId ? `Job ${jobId.slice(0, 8)}` : "New chat");
  const frameLabel = title || (jobId ? `Job ${jobId}` : "New chat");
  const asCard = poppedOut || !dockPresent;
  const pendingText = record.pending?.message.trim() ? record.pending.message : null;

  return (
    <aside
      ref={popOut.ref}
      className={`job-sheet${asCard ? " is-popped" : " is-docked"}`}
      aria-label="Job"
      hidden={hiddenBehindHistory}
      data-testid="job-sheet"
    >
      {poppedOut ? <div className="job-sheet-backdrop" onClick={() => (dockPresent ? popOut.toBase() : onClose())} /> : null}
      {asCard ? null : <DockEdge open onCollapse={onClose} />}
      <div className="job-sheet-body">
        <header className="job-sheet-header">
          <h2 className="job-sheet-heading">
            <button
              type="button"
              className="job-sheet-title"
              aria-haspopup="menu"
              aria-expanded={switcherOpen}
              onClick={() => setSwitcherOpen((value) => !value)}
            >
              {status ? <span className={`job-dot job-dot-${status}`} data-status={status} aria-hidden="true" /> : null}
              <span className="job-sheet-title-text">{shownTitle}</span>
              <span className="job-sheet-chevron" aria-hidden="true">
                ⌄
              </span>
            </button>
          </h2>
          <button type="button" title={`New job  ${tooltipShortcut("job.new")}`} onClick={onNewJob}>
            New job
          </button>
          <JobContextMenu
            jobUrl={withoutToken(record.src)}
            jobId={jobId ?? undefined}
            layerId={job?.layer_id ?? null}
            authorId={job?.user_id ?? null}
            isDone={job?.is_done ?? false}
            isArchived={job?.is_archived ?? false}
            onLayerMoved={props.onLayerMoved}
            onChanged={props.onJobChanged}
            onShowActivity={props.onShowHistory}
          />
          {dockPresent ? (
            <button type="button" onClick={popOut.toggle}>
              {poppedOut ? "Dock beside the scene" : "Pop out"}
            </button>
          ) : null}
          <button type="button" aria-label="Close" onClick={onClose}>
            <ControlGlyph name="close" />
          </button>
        </header>
        <JobSwitcher
          open={switcherOpen}
          jobs={props.sceneJobs}
          sceneName={props.sceneName}
          current={jobId ? { id: jobId, title: shownTitle, status } : null}
          allCount={props.allJobsCount}
          onPick={(id) => {
            setSwitcherOpen(false);
            props.onOpenJob(id);
          }}
          onShowAll={() => {
            setSwitcherOpen(false);
            popOut.toBase();
            props.onShowAllJobs();
          }}
          onRename={rename}
          onClose={() => setSwitcherOpen(false)}
        />
        <div className="job-sheet-stage">
          <FromService>
            {!page.frameReady ? (
              <div className="job-sheet-loader" aria-hidden="true">
                {pendingText ? (
                  <>
                    <p className="job-sheet-bubble">{pendingText}</p>
                    <span className="job-sheet-dots">
                      <i />
                      <i />
                      <i />
                    </span>
                  </>
                ) : jobId ? (
                  <div className="job-sheet-skeleton">
                    <i style={{ width: "60%" }} />
                    <i style={{ width: "85%" }} />
                    <i style={{ width: "45%" }} />
                    <i style={{ width: "75%" }} />
                  </div>
                ) : null}
              </div>
            ) : null}
            <iframe
              key={record.seq}
              ref={frameRef}
              className={`job-sheet-frame${page.frameReady ? " is-ready" : ""}`}
              title={frameLabel}
              src={record.src}
              referrerPolicy="no-referrer"
              allow={FRAME_ALLOW}
              onLoad={onFrameLoad}
            />
          </FromService>
        </div>
        {notice ? (
          <p className="job-sheet-notice" role="status">
            {notice}
          </p>
        ) : null}
        <SceneComposer
          sceneId={sceneId}
          orgId={props.orgId}
          jobAgentId={job?.agent_id ?? null}
          placeholder={jobId ? "Follow up…" : "New job…"}
          draftScope={scope}
          preserveDraftOnKeyChange={preserveDraft}
          focusKey={!record.jobId && !pendingText && !record.pending?.file_urls.length ? String(record.seq) : null}
          isStreaming={streaming}
          duplex
          enableSchedule={false}
          enablePrivate={false}
          onStop={() => page.readySeen && post({ type: "tovrel:stop" })}
          onSendNow={() => page.readySeen && post({ type: "tovrel:sendNow" })}
          selection={shownSelection ?? undefined}
          onClearSelection={shownSelection ? () => setClearedSelection(selectionKey(shownSelection)) : undefined}
          onSend={onSend}
        />
      </div>
    </aside>
  );
}
