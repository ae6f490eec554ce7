import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { Icon, SceneIcon } from "../icons/Icon";
import { iconsApi } from "../lib/api/search";
import { errorText } from "../lib/apiFetch";
import { useEscapeLayer } from "../ui/escapeLayers";
import { EMPTY_CATALOG, loadIconCatalog, searchDrawnIcons, searchIcons, type DrawnIcon, type IconCatalog } from "./iconCatalog";

export type IconPickerProps = {
  anchor: { left: number; bottom: number };
  icon: string | null | undefined;
  iconUrl?: string | null;
  tint?: string | null;
  sceneId?: string;
  onPickIcon: (name: string) => void;
  onPickDrawn?: (url: string) => void;
  onPickTint: (hex: string) => void;
  onClose: () => void;
};

const MAX_TINTS = 12;
const sameHex = (a: string | null | undefined, b: string) => (a ?? "").replace("#", "").toLowerCase() === b.replace("#", "").toLowerCase();

// Asked once per scene per page life; a failure counts as not allowed.
const drawAllowed = new Map<string, Promise<boolean>>();
function canDraw(sceneId: string): Promise<boolean> {
  let known = drawAllowed.get(sceneId);
  if (!known) {
    known = iconsApi.drawEnabled(sceneId).then(
      (answer) => (answer as { enabled?: unknown } | null)?.enabled === true,
      () => false,
    );
    drawAllowed.set(sceneId, known);
  }
  return known;
}

export function IconPicker(props: IconPickerProps) {
  const { anchor, icon, iconUrl, tint, sceneId, onPickIcon, onPickDrawn, onPickTint, onClose } = props;
  const [catalog, setCatalog] = useState<IconCatalog | null>(null);
  const [query, setQuery] = useState("");
  const [drawing, setDrawing] = useState<{ query: string; icons: DrawnIcon[] | null; note: string | null } | null>(null);
  const [allowed, setAllowed] = useState(false);
  const report = useRef({ query: "", results: 0, picked: null as string | null, drew: false });
  const box = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    let current = true;
    loadIconCatalog().then(
      (c) => current && setCatalog(c),
      () => current && setCatalog(EMPTY_CATALOG),
    );
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    if (!sceneId || !onPickDrawn) return;
    let current = true;
    void canDraw(sceneId).then((on) => current && setAllowed(on));
    return () => {
      current = false;
    };
  }, [sceneId, onPickDrawn]);

  // The report goes once, when the picker goes away, and only for a typed search.
  useEffect(
    () => () => {
      const { query: typed, results, picked, drew } = report.current;
      // A failed search report is ignored.
      if (typed) void iconsApi.recordSearch({ query: typed, results, picked, drew }).catch(() => undefined);
    },
    [],
  );

  useEffect(() => {
    const down = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) closeRef.current();
    };
    document.addEventListener("mousedown", down, true);
    return () => document.removeEventListener("mousedown", down, true);
  }, []);
  useEscapeLayer(true, onClose);

  const named = catalog ? searchIcons(catalog, query) : [];
  const drawn = catalog && onPickDrawn ? searchDrawnIcons(catalog, query) : [];
  report.current.query = query.trim();
  report.current.results = named.length + drawn.length;

  const pick = (picked: string, apply: () => void) => {
    report.current.picked = picked;
    apply();
    onClose();
  };

  const trimmed = query.trim();
  const draw = async () => {
    if (!sceneId) return;
    report.current.drew = true;
    setDrawing({ query: trimmed, icons: null, note: null });
    try {
      const answer = (await iconsApi.draw(sceneId, trimmed)) as { icons?: unknown } | null;
      const icons = Array.isArray(answer?.icons) ? (answer.icons as DrawnIcon[]) : [];
      setDrawing({ query: trimmed, icons, note: icons.length ? null : "No drawing came back. Try other words." });
    } catch (e) {
      const text = errorText(e);
      setDrawing({ query: trimmed, icons: [], note: text.startsWith("{") || !text ? "No drawing came back. Try other words." : text });
    }
  };

  const colour = tint ? `#${tint.replace("#", "")}` : "var(--text-muted)";
  return createPortal(
    <div
      ref={box}
      role="dialog"
      aria-label="Choose an icon"
      className="icon-picker"
      style={{ position: "fixed", left: anchor.left, top: anchor.bottom + 8, zIndex: 1000 }}
    >
      <input autoFocus type="search" aria-label="Search icons" placeholder="Search icons" value={query} onChange={(e) => setQuery(e.target.value)} />
      <div className="icon-picker-grid" style={{ color: colour }}>
        {catalog === null ? <p>Loading…</p> : null}
        {catalog !== null && named.length + drawn.length === 0 ? <p>No icon matches</p> : null}
        {named.map((name) => (
          <button key={name} type="button" title={name} aria-label={name} aria-pressed={name === icon && !iconUrl} onClick={() => pick(name, () => onPickIcon(name))}>
            <Icon name={name} size={18} />
          </button>
        ))}
        {drawn.map((d) => (
          <button
            key={d.id}
            type="button"
            title={d.words.join(", ")}
            aria-label={d.words.join(", ")}
            aria-pressed={d.url === iconUrl}
            onClick={() => pick(`drawn:${d.id}`, () => onPickDrawn?.(d.url))}
          >
            <SceneIcon name={null} url={d.url} size={18} />
          </button>
        ))}
      </div>
      {allowed && sceneId && onPickDrawn ? (
        <div className="icon-picker-draw">
          {trimmed.length >= 2 && trimmed !== drawing?.query ? (
            <button type="button" disabled={drawing !== null && drawing.icons === null} onClick={() => void draw()}>
              <Icon name="sparkles" size={14} /> {`Draw “${trimmed}”`}
            </button>
          ) : null}
          {drawing && drawing.icons === null ? (
            <div className="icon-picker-pulses" aria-label="Drawing">
              {[0, 1, 2, 3].map((i) => (
                <span key={i} className="icon-picker-pulse" />
              ))}
            </div>
          ) : null}
          {drawing?.icons?.map((d) => (
            <button key={d.id} type="button" title={`Drawn for “${drawing.query}”`} onClick={() => pick(`drawn:${d.id}`, () => onPickDrawn(d.url))}>
              <SceneIcon name={null} url={d.url} size={22} />
            </button>
          ))}
          {drawing?.note ? <p className="add-cells-note">{drawing.note}</p> : null}
        </div>
      ) : null}
      {catalog && catalog.tints.length ? (
        <div className="icon-picker-tints">
          {catalog.tints.slice(0, MAX_TINTS).map((t) => (
            <button
              key={t.name}
              type="button"
              title={t.name}
              aria-label={t.name}
              aria-pressed={sameHex(tint, t.hex)}
              style={{ background: `#${t.hex.replace("#", "")}` }}
              onClick={() => onPickTint(t.hex)}
            />
          ))}
        </div>
      ) : null}
    </div>,
    document.body,
  );
}
