import { useEffect, useRef, useState, type CSSProperties } from "react";
import { Icon, SceneIcon } from "../icons/Icon";
import { iconsApi } from "../lib/api/search";
import { parseErrorBody } from "../lib/apiFetch";
import type { Scene } from "../lib/types";
import { tintStyle } from "../ui/colors";

export type DrawingStatus = "staged" | "valid" | "rejected";

export type IconDrawing = {
  id: string;
  url: string;
  subject: string;
  words: string[];
  status: DrawingStatus;
  drawnBy?: string | null;
  drawnAt: string;
  usedBy: number;
};

export const REVIEW_GROUPS: { status: DrawingStatus; title: string }[] = [
  { status: "staged", title: "Waiting" },
  { status: "valid", title: "Valid, in every picker" },
  { status: "rejected", title: "Rejected" },
];

const THE_SET = ["terminal", "envelope", "cube", "folder", "briefcase", "megaphone", "cylinder", "bell"];

/** The words a reviewer typed, as the list stores them: lower case, split at commas, blanks dropped. */
export function parseReviewWords(text: string): string[] {
  return text
    .toLowerCase()
    .split(",")
    .map((w) => w.trim())
    .filter((w) => w !== "");
}

/** The line under a drawing: what it was drawn for, by whom, when, and how many scenes use it. */
export function drawingLine(d: IconDrawing, locale?: string): string {
  let line = `Drawn for “${d.subject}”`;
  if (d.drawnBy) line += ` by ${d.drawnBy}`;
  const at = new Date(d.drawnAt);
  if (!Number.isNaN(at.getTime())) line += ` · ${at.toLocaleDateString(locale, { day: "numeric", month: "short" })}`;
  if (d.usedBy > 0) line += ` · on ${d.usedBy} scene${d.usedBy === 1 ? "" : "s"}`;
  return line;
}

// The service's own words when its error body has them; a raw status line would mean nothing here.
function serviceError(error: unknown, fallback: string): string {
  const body = parseErrorBody(error);
  const text = body && !Array.isArray(body) ? body.error : undefined;
  return typeof text === "string" && text !== "" ? text : fallback;
}

const STATUSES = new Set<string>(REVIEW_GROUPS.map((g) => g.status));

function readDrawings(answer: unknown): IconDrawing[] {
  const list = (answer as { drawings?: unknown } | null)?.drawings;
  if (!Array.isArray(list)) return [];
  return (list as unknown[])
    .filter((d): d is Record<string, unknown> => !!d && typeof d === "object")
    .filter((d) => typeof d.id === "string" && STATUSES.has(String(d.status)))
    .map((d) => ({
      id: d.id as string,
      url: typeof d.url === "string" ? d.url : "",
      subject: typeof d.subject === "string" ? d.subject : "",
      words: Array.isArray(d.words) ? d.words.filter((w): w is string => typeof w === "string") : [],
      status: d.status as DrawingStatus,
      drawnBy: typeof d.drawnBy === "string" ? d.drawnBy : null,
      drawnAt: typeof d.drawnAt === "string" ? d.drawnAt : "",
      usedBy: typeof d.usedBy === "number" ? d.usedBy : 0,
    }));
}

type Loaded = { sceneId: string; drawings: IconDrawing[] | null; error: string | null };

export function DrawnIconReview({ scene }: { scene: Pick<Scene, "id" | "tint"> }) {
  const [state, setState] = useState<Loaded>({ sceneId: scene.id, drawings: null, error: null });
  const sceneRef = useRef(scene.id);
  sceneRef.current = scene.id;

  useEffect(() => {
    let current = true;
    setState({ sceneId: scene.id, drawings: null, error: null });
    iconsApi.toReview(scene.id).then(
      (answer) => current && setState({ sceneId: scene.id, drawings: readDrawings(answer), error: null }),
      (e) => current && setState({ sceneId: scene.id, drawings: null, error: serviceError(e, "Couldn't load the drawings.") }),
    );
    return () => {
      current = false;
    };
  }, [scene.id]);

  const saved = (sceneId: string, id: string, status: DrawingStatus, words: string[]) => {
    // A review answered after the sheet moved to another scene belongs to a list no longer shown.
    if (sceneId !== sceneRef.current) return;
    setState((s) =>
      s.sceneId === sceneId && s.drawings ? { ...s, drawings: s.drawings.map((d) => (d.id === id ? { ...d, status, words } : d)) } : s,
    );
  };

  const shown = state.sceneId === scene.id ? state : { sceneId: scene.id, drawings: null, error: null };
  return (
    <div className="drawn-review" style={tintStyle(scene.tint) as CSSProperties}>
      <div className="drawn-review-set" role="group" aria-label="The set">
        {THE_SET.map((name) => (
          <Icon key={name} name={name} size={24} />
        ))}
      </div>
      {shown.error ? <p className="drawn-review-error">{shown.error}</p> : null}
      {!shown.error && shown.drawings === null ? <p className="muted">Loading…</p> : null}
      {shown.drawings && shown.drawings.length === 0 ? (
        <p className="muted">Nothing drawn here yet. Search for an icon the set doesn&apos;t have, then Draw.</p>
      ) : null}
      {shown.drawings
        ? REVIEW_GROUPS.map(({ status, title }) => {
            const group = shown.drawings!.filter((d) => d.status === status);
            if (!group.length) return null;
            return (
              <section key={status} className="drawn-review-group" aria-label={title}>
                <h4>{`${title} · ${group.length}`}</h4>
                {group.map((d) => (
                  // A saved review remounts the row, so its field shows the words as stored.
                  <DrawingRow
                    key={`${d.id}|${d.status}|${d.words.join(",")}`}
                    drawing={d}
                    sceneId={scene.id}
                    onSaved={(next, words) => saved(scene.id, d.id, next, words)}
                  />
                ))}
              </section>
            );
          })
        : null}
    </div>
  );
}

function DrawingRow({
  drawing,
  sceneId,
  onSaved,
}: {
  drawing: IconDrawing;
  sceneId: string;
  onSaved: (status: DrawingStatus, words: string[]) => void;
}) {
  const stored = drawing.words.join(", ");
  const [field, setField] = useState(stored);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );

  const save = async (status: DrawingStatus) => {
    const typed = field;
    setSaving(true);
    setError(null);
    try {
      await iconsApi.review(drawing.id, { sceneId, status, words: typed });
      if (!alive.current) return;
      setSaving(false);
      onSaved(status, parseReviewWords(typed));
    } catch (e) {
      if (!alive.current) return;
      setSaving(false);
      setError(serviceError(e, "Couldn't save."));
    }
  };

  const empty = field.trim() === "";
  return (
    <div className="drawn-review-row" aria-label={`Drawn for “${drawing.subject}”`}>
      <div className="drawn-review-sizes">
        {[16, 24, 48].map((size) => (
          <SceneIcon key={size} name={null} url={drawing.url} size={size} />
        ))}
      </div>
      <div className="drawn-review-body">
        <input
          type="text"
          aria-label="Words it is found by"
          placeholder="Words it is found by, comma-separated"
          value={field}
          onChange={(e) => setField(e.target.value)}
        />
        <p className="muted">{drawingLine(drawing)}</p>
        <div className="drawn-review-actions">
          {drawing.status !== "valid" ? (
            <button type="button" disabled={saving || empty} onClick={() => void save("valid")}>
              Valid
            </button>
          ) : null}
          {drawing.status === "valid" && field !== stored ? (
            <button type="button" disabled={saving || empty} onClick={() => void save("valid")}>
              Save words
            </button>
          ) : null}
          {drawing.status !== "rejected" ? (
            <button type="button" disabled={saving} onClick={() => void save("rejected")}>
              Reject
            </button>
          ) : null}
          {drawing.status !== "staged" ? (
            <button type="button" disabled={saving} onClick={() => void save("staged")}>
              Back to waiting
            </button>
          ) : null}
        </div>
        {error ? <p className="drawn-review-error">{error}</p> : null}
      </div>
    </div>
  );
}
