import { useEffect, useState } from "react";
import { getServerBase, getSessionToken } from "../lib/server";
import { useEscapeLayer } from "../ui/escapeLayers";
import { StoredView } from "./StoredView";
import { historyRows, useVersionHistory, type VersionHistory } from "./useVersionHistory";
import { clusterRuns, restoreLayersFor, versionAge, viewOf, type Run, type Version } from "./versions";

const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function RunStatus({ status }: { status?: string }) {
  if (!status) return <span className="run-ring run-ring-none" aria-hidden="true" />;
  if (status === "running") return <span className="run-ring run-ring-running" aria-label="running" />;
  if (status === "failed") return <span className="run-ring run-ring-failed">✕</span>;
  return <span className="run-ring run-ring-done">✓</span>;
}

function RunView({ run, open, onToggle, onPreview, onOpenJob, now }: { run: Run; open: boolean; onToggle: () => void; onPreview: (v: Version) => void; onOpenJob?: (jobId: string) => void; now: number }) {
  const authors = run.authors.length > 3 ? `${run.authors.slice(0, 3).join(", ")} +${run.authors.length - 3}` : run.authors.join(", ");
  let line = `${count(run.versions.length, "version", "versions")} · ${versionAge(run.versions[0].time, now)}`;
  if (authors) line += ` · ${authors}`;
  if (run.model) line += ` · ${run.model}`;
  if ((run.cost ?? 0) > 0) line += ` · $${(run.cost ?? 0).toFixed(2)}`;
  const finished = Boolean(run.status) && run.status !== "running";
  return (
    <li className="version-run">
      <div className="version-run-head">
        <button type="button" className="version-run-caret" aria-expanded={open} onClick={onToggle}>
          {open ? "▾" : "▸"}
        </button>
        <RunStatus status={run.status} />
        <span className={`version-run-title${finished ? " finished" : ""}`}>{run.title}</span>
        {run.jobId ? (
          <button type="button" className="version-run-open" title="Open this run" onClick={() => onOpenJob?.(run.jobId!)}>
            ›
          </button>
        ) : null}
        <div className="version-run-line">{line}</div>
      </div>
      {open ? (
        <ul className="version-rows">
          {run.versions.map((version) => (
            <li key={version.commit || version.ref} className="version-row">
              <button
                type="button"
                className={`version-row-main${version.has_content ? "" : " listed-only"}`}
                title={version.has_content ? "Preview this version" : "Predates content retention — listed only"}
                disabled={!version.has_content}
                onClick={() => onPreview(version)}
              >
                <span className="version-message">{version.message}</span>
                <span className="version-meta">{version.actor_name ? `${version.actor_name} · ${versionAge(version.time, now)}` : versionAge(version.time, now)}</span>
              </button>
              {version.has_content ? (
                <button type="button" className="version-restore" onClick={() => onPreview(version)}>
                  restore
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      ) : null}
    </li>
  );
}

export type VersionTimelineProps = {
  scopedAssetId: string;
  scopedAssetName?: string | null;
  onPreview: (version: Version) => void;
  onUnscope?: () => void;
  onOpenJob?: (jobId: string) => void;
  /** The history when the caller already holds it; else the list reads its own. */
  history?: VersionHistory;
};

export function VersionTimeline({ scopedAssetId, scopedAssetName, onPreview, onUnscope, onOpenJob, history }: VersionTimelineProps) {
  const [showBackground, setShowBackground] = useState(false);
  const own = useVersionHistory({ assetId: history ? null : scopedAssetId, authToken: getSessionToken(), serverBaseUrl: getServerBase() });
  const source = history ?? own;
  const { rows, backgroundCount } = historyRows(source.versions, showBackground);
  const runs = clusterRuns(rows);
  const [flipped, setFlipped] = useState<Set<number>>(new Set());
  const now = Date.now();

  let body;
  if (source.loading) body = <p className="version-status">Reading history…</p>;
  else if (source.error) body = <p className="version-status">{source.error}</p>;
  else if (runs.length === 0)
    body = (
      <p className="version-status">
        {scopedAssetName ? `No recorded versions yet for “${scopedAssetName}”.` : "No recorded versions yet."} History is kept from the first write onward.
      </p>
    );
  else
    body = (
      <ul className="version-runs">
        {runs.map((run, index) => (
          <RunView
            key={index}
            run={run}
            open={(index === 0) !== flipped.has(index)}
            onToggle={() =>
              setFlipped((now) => {
                const next = new Set(now);
                if (!next.delete(index)) next.add(index);
                return next;
              })
            }
            onPreview={onPreview}
            onOpenJob={onOpenJob}
            now={now}
          />
        ))}
      </ul>
    );

  return (
    <div className="version-timeline">
      <div className="version-chips">
        <span className="version-chip">
          ◉ This cell · {count(runs.length, "job", "jobs")} · {count(rows.length, "version", "versions")}
        </span>
        {onUnscope ? (
          <button type="button" className="version-chip" onClick={onUnscope}>
            All scene jobs
          </button>
        ) : null}
      </div>
      {source.liveWriter ? <p className="version-live-writer">✍️ being written by “{source.liveWriter.title}” — your changes may collide</p> : null}
      {body}
      {backgroundCount > 0 ? (
        <button type="button" className="version-background" onClick={() => setShowBackground((now) => !now)}>
          {showBackground
            ? `Hide ${count(backgroundCount, "background refresh", "background refreshes")}`
            : `${count(backgroundCount, "background refresh hidden", "background refreshes hidden")} · show`}
        </button>
      ) : null}
    </div>
  );
}

export type VersionPreviewProps = {
  version: Version;
  siblings: Version[];
  html: string | null;
  loading: boolean;
  busy: boolean;
  onStep: (delta: number) => void;
  onClose: () => void;
  onMakeLive: () => void;
};

const isTyping = (target: EventTarget | null): boolean =>
  target instanceof HTMLElement && (target.isContentEditable || ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName));

export function VersionPreview({ version, siblings, html, loading, busy, onStep, onClose, onMakeLive }: VersionPreviewProps) {
  const [sure, setSure] = useState(false);
  const index = siblings.findIndex((sibling) => sibling.ref === version.ref);
  const total = siblings.length;
  useEscapeLayer(true, onClose);
  // A new version, or the end of a write that failed, starts the two-step button over.
  useEffect(() => {
    setSure(false);
  }, [version.ref, busy]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || isTyping(event.target)) return;
      if (event.key === "ArrowLeft") onStep(1);
      else if (event.key === "ArrowRight") onStep(-1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onStep]);

  return (
    <div className="version-preview">
      <div className="version-preview-bar">
        ⏪ Previewing {index >= 0 ? `version ${total - index} of ${total}` : "an earlier version"} · “{version.message}” — nothing is changed yet
      </div>
      <div className="version-preview-controls">
        <button type="button" title="Older" disabled={index < 0 || index >= total - 1} onClick={() => onStep(1)}>
          ‹
        </button>
        <button type="button" title="Newer" disabled={index <= 0} onClick={() => onStep(-1)}>
          ›
        </button>
        <button type="button" onClick={onClose}>
          Back to latest
        </button>
        <button
          type="button"
          className="version-make-live"
          disabled={busy}
          onClick={() => {
            if (!sure) setSure(true);
            else onMakeLive();
          }}
        >
          {busy ? "Writing…" : sure ? "Sure? Make it live" : "Make this live"}
        </button>
      </div>
      <div className="version-preview-body">
        {loading ? (
          <p className="version-status">Loading that version…</p>
        ) : html ? (
          <StoredView html={html} title="Version preview" />
        ) : (
          <p className="version-status">This version holds no view — it can still be made live.</p>
        )}
      </div>
    </div>
  );
}

export function CellVersionHistory({ asset, onUnscope, onOpenJob }: { asset: { id: string; name: string }; onUnscope?: () => void; onOpenJob?: (jobId: string) => void }) {
  const history = useVersionHistory({ assetId: asset.id, authToken: getSessionToken(), serverBaseUrl: getServerBase(), includeBackground: true });
  const [previewed, setPreviewed] = useState<Version | null>(null);
  const [html, setHtml] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [busy, setBusy] = useState(false);
  const siblings = history.versions.filter((version) => version.has_content);
  const { readVersion } = history;

  useEffect(() => {
    if (!previewed) return;
    let current = true;
    setLoading(true);
    setHtml(null);
    readVersion(previewed.ref).then(
      (content) => {
        if (!current) return;
        setHtml(viewOf(content));
        setLoading(false);
      },
      () => {
        if (current) setLoading(false);
      },
    );
    return () => {
      current = false;
    };
  }, [previewed, readVersion]);

  if (previewed) {
    const step = (delta: number) => {
      const index = siblings.findIndex((sibling) => sibling.ref === previewed.ref);
      const next = index < 0 ? undefined : siblings[index + delta];
      if (next) setPreviewed(next);
    };
    const makeLive = async () => {
      setBusy(true);
      try {
        await history.restore(previewed.ref, restoreLayersFor(previewed.message));
        setPreviewed(null);
      } catch (failure) {
        window.alert(failure instanceof Error ? failure.message : String(failure));
      } finally {
        setBusy(false);
      }
    };
    return (
      <VersionPreview
        version={previewed}
        siblings={siblings}
        html={html}
        loading={loading}
        busy={busy}
        onStep={step}
        onClose={() => setPreviewed(null)}
        onMakeLive={() => void makeLive()}
      />
    );
  }
  return <VersionTimeline scopedAssetId={asset.id} scopedAssetName={asset.name} history={history} onPreview={setPreviewed} onUnscope={onUnscope} onOpenJob={onOpenJob} />;
}
