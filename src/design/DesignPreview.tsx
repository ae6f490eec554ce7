import { useEffect, useRef, useState } from "react";
import { getServerBase } from "../lib/server";
import { useResolvedTheme } from "../lib/appearance";
import type { Brand } from "./brandModel";
import { FromService } from "../ui/FromService";

type Mode = "grid" | "opened" | "link";
type Theme = "light" | "dark";
type Frame = { src: string; title: string; width?: number; height?: number; className?: string };

const TILES: { kind: string; size: string; width: number; height: number }[] = [
  { kind: "review", size: "large", width: 358, height: 408 },
  { kind: "list", size: "medium", width: 358, height: 200 },
  { kind: "figure", size: "small", width: 175, height: 200 },
  { kind: "line", size: "small", width: 175, height: 200 },
  { kind: "list", size: "row", width: 358, height: 96 },
];

export const SWAP_SETTLE_MS = 80;
export const SWAP_LIMIT_MS = 3000;
export const PREVIEW_DEBOUNCE_MS = 300;

const LINK_STYLES: { of: "cell" | "scene"; title: string; options: [string, string][] }[] = [
  {
    of: "cell",
    title: "A shared cell",
    options: [
      ["closer", "Closer"],
      ["signature", "Whole tile"],
    ],
  },
  {
    of: "scene",
    title: "A shared scene",
    options: [
      ["board", "Board"],
      ["fan", "Fan"],
    ],
  },
];

export function previewFrames(mode: Mode, theme: Theme, brandJson: string): Frame[] {
  const base = getServerBase();
  const b = encodeURIComponent(brandJson);
  if (mode === "grid") {
    return TILES.map((tile) => ({
      src: `${base}/design/example?theme=${theme}&kind=${tile.kind}&cell=tile&b=${b}`,
      title: `A ${tile.size} tile in this design`,
      width: tile.width,
      height: tile.height,
    }));
  }
  if (mode === "opened") {
    return [{ src: `${base}/design/example?theme=${theme}&kind=review&b=${b}`, title: "A cell opened, in this design", className: "design-preview-opened" }];
  }
  return LINK_STYLES.map(({ of, title }) => ({
    src: `${base}/design/link-preview?of=${of}&b=${b}`,
    title: `${title}'s link preview, in this design`,
    className: "design-preview-link",
  }));
}

/** The brand as the previews see it: the first value at once, later ones after a quiet 300 ms. */
function useSettledJson(brand: Brand): string {
  const json = JSON.stringify(brand);
  const [settled, setSettled] = useState(json);
  useEffect(() => {
    if (json === settled) return;
    const timer = setTimeout(() => setSettled(json), PREVIEW_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [json, settled]);
  return settled;
}

type PreviewSet = { id: number; key: string; frames: Frame[]; shown: boolean };

/**
 * Each new set of frames is laid over the old one, hidden, until all its pages have loaded (and
 * 80 ms more to paint), or 3 s at most; then it shows and the older sets go, so a change never blanks.
 */
function useLayeredSets(key: string, frames: Frame[]) {
  const [sets, setSets] = useState<PreviewSet[]>([]);
  const counter = useRef(0);
  const loaded = useRef(new Map<number, number>());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  const show = (id: number) =>
    setSets((all) => {
      const target = all.find((set) => set.id === id);
      if (!target || target.shown) return all;
      return all.filter((set) => set.id >= id).map((set) => (set.id === id ? { ...set, shown: true } : set));
    });
  const later = (ms: number, run: () => void) => {
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      run();
    }, ms);
    timers.current.add(timer);
  };

  useEffect(() => {
    const id = ++counter.current;
    setSets((all) => [...all, { id, key, frames, shown: false }]);
    if (frames.length === 0) show(id);
    else later(SWAP_LIMIT_MS, () => show(id));
    // A new set starts only when what it shows changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const onLoad = (set: PreviewSet) => {
    const count = (loaded.current.get(set.id) ?? 0) + 1;
    loaded.current.set(set.id, count);
    if (count === set.frames.length) later(SWAP_SETTLE_MS, () => show(set.id));
  };
  return { sets, onLoad };
}

function Segmented<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: [T, string][];
  onChange: (value: T) => void;
}) {
  return (
    <div className="design-segmented" role="group" aria-label={label}>
      {options.map(([id, name]) => (
        <button key={id} type="button" aria-pressed={value === id} onClick={() => onChange(id)}>
          {name}
        </button>
      ))}
    </div>
  );
}

export function DesignPreview({
  brand,
  editable,
  onChange,
}: {
  brand: Brand;
  editable: boolean;
  onChange?: (patch: Partial<Brand>) => void;
}) {
  const [mode, setMode] = useState<Mode>("grid");
  const pageTheme = useResolvedTheme();
  const [theme, setTheme] = useState<Theme>(pageTheme === "light" ? "light" : "dark");
  const json = useSettledJson(brand);
  const frames = previewFrames(mode, theme, json);
  const { sets, onLoad } = useLayeredSets(`${mode}|${theme}|${json}`, frames);
  const preview = brand.preview ?? {};
  const setPreview = (patch: Brand["preview"]) => onChange?.({ preview: { ...preview, ...patch } });

  return (
    <div className="design-preview">
      <div className="design-preview-controls">
        <Segmented
          label="Preview"
          value={mode}
          options={[
            ["grid", "Grid"],
            ["opened", "Opened"],
            ["link", "Link"],
          ]}
          onChange={setMode}
        />
        <Segmented
          label="Theme"
          value={theme}
          options={[
            ["light", "Light"],
            ["dark", "Dark"],
          ]}
          onChange={setTheme}
        />
      </div>
      {mode === "link" ? (
        <div className="design-preview-links">
          {LINK_STYLES.map(({ of, title, options }) => (
            <div key={of}>
              <h4>{title}</h4>
              {editable ? (
                <Segmented
                  label={`${title}'s style`}
                  value={preview[of] && options.some(([id]) => id === preview[of]) ? preview[of] : options[0][0]}
                  options={options}
                  onChange={(style) => setPreview({ [of]: style })}
                />
              ) : null}
            </div>
          ))}
        </div>
      ) : null}
      <div className={`design-preview-stack ${mode}`}>
        {sets.map((set) => (
          <div
            key={set.id}
            className={set.shown ? "design-preview-set" : "design-preview-set incoming"}
            data-preview-set={set.shown ? "shown" : "incoming"}
            aria-hidden={set.shown ? undefined : true}
          >
            {set.frames.map((frame) => (
              <FromService key={frame.src}>
                <iframe
                  src={frame.src}
                  title={frame.title}
                  width={frame.width}
                  height={frame.height}
                  className={frame.className}
                  sandbox="allow-scripts"
                  referrerPolicy="no-referrer"
                  scrolling="no"
                  onLoad={() => onLoad(set)}
                />
              </FromService>
            ))}
          </div>
        ))}
      </div>
      {mode === "link" ? (
        preview.view ? (
          <p className="muted">
            Drawn by your view {preview.view}; these are what it falls back to.{" "}
            {editable ? (
              <button type="button" onClick={() => setPreview({ view: undefined })}>
                Use these instead
              </button>
            ) : null}
          </p>
        ) : (
          <p className="muted">Or ask the agent for a view in this world that draws every link's preview.</p>
        )
      ) : null}
    </div>
  );
}
