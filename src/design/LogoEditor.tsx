import { useEffect, useRef, useState } from "react";
import { useEscapeLayer } from "../ui/escapeLayers";
import { LOGO_SLOTS, type LogoSlot } from "./brandModel";
import { decodeImage, encodePng, LOGO_SIZE, LogoImageError } from "./logoImage";
import { DEFAULT_LOGO_OPTIONS, processPixels, type LogoOptions, type PixelImage } from "./pixels";

type Result = { png: Blob; address: string };

/**
 * Redraws the logo whenever the options change. The picture is decoded once per source; one
 * processing runs at a time and changes made meanwhile fold into the next run, so a dragged slider
 * never queues up work.
 */
function useProcessedLogo(source: Blob, options: LogoOptions) {
  const [result, setResult] = useState<Result | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const decoded = useRef<Promise<PixelImage> | null>(null);
  const wanted = useRef({ source, options, generation: 0 });
  const running = useRef(false);
  const current = useRef<Result | null>(null);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
      if (current.current) URL.revokeObjectURL(current.current.address);
      current.current = null;
    };
  }, []);

  useEffect(() => {
    if (wanted.current.source !== source || !decoded.current) {
      const pending = decodeImage(source, LOGO_SIZE);
      // Marks the failure as handled now; pump() reads it from decoded.current and reports it.
      pending.catch(() => undefined);
      decoded.current = pending;
    }
    wanted.current = { source, options, generation: wanted.current.generation + 1 };
    void pump();
    // The options object is rebuilt on every render; its fields are what matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [source, options.removeBackground, options.trim, options.padding, options.square, options.tint]);

  async function pump() {
    if (running.current) return;
    running.current = true;
    try {
      for (;;) {
        const { options: asked, generation } = wanted.current;
        const image = decoded.current;
        try {
          const png = await encodePng(processPixels(await image!, asked));
          if (open.current && generation === wanted.current.generation) {
            const next = { png, address: URL.createObjectURL(png) };
            if (current.current) URL.revokeObjectURL(current.current.address);
            current.current = next;
            setResult(next);
            setProblem(null);
          }
        } catch (error) {
          // A failed run leaves the last result; only a picture we cannot read at all is reported.
          if (open.current && generation === wanted.current.generation && !current.current) {
            setProblem(error instanceof LogoImageError ? error.message : "Couldn't draw the logo.");
          }
        }
        if (!open.current || generation === wanted.current.generation) break;
      }
    } finally {
      running.current = false;
    }
  }

  return { result, problem };
}

export function LogoEditor({
  slot,
  source,
  tint,
  onUse,
  onUseOriginal,
  onCancel,
}: {
  slot: LogoSlot;
  source: Blob;
  tint?: string | null;
  onUse: (png: Blob) => Promise<unknown>;
  onUseOriginal?: () => Promise<unknown>;
  onCancel: () => void;
}) {
  const place = LOGO_SLOTS.find((entry) => entry.slot === slot)!;
  const square = slot === "mark";
  const [removeBackground, setRemoveBackground] = useState(DEFAULT_LOGO_OPTIONS.removeBackground);
  const [trim, setTrim] = useState(DEFAULT_LOGO_OPTIONS.trim);
  const [padding, setPadding] = useState(DEFAULT_LOGO_OPTIONS.padding);
  const { result, problem } = useProcessedLogo(source, { removeBackground, trim, padding, square, tint: tint ?? null });
  const [handing, setHanding] = useState(false);
  useEscapeLayer(!handing, onCancel);

  const handOver = (run: () => Promise<unknown>) => {
    setHanding(true);
    void run()
      // The owner's save already put its failure in the section's error line.
      .catch(() => undefined)
      .finally(() => setHanding(false));
  };

  return (
    <div className="sheet-backdrop open" onClick={() => !handing && onCancel()}>
      <div
        role="dialog"
        aria-modal="true"
        aria-label={`${place.name} logo`}
        className="logo-editor"
        onClick={(event) => event.stopPropagation()}
      >
        <h2>{place.name}</h2>
        <div className={square ? "logo-editor-stage square" : "logo-editor-stage"} style={{ background: place.ground }}>
          {result ? <img src={result.address} alt={`${place.name} logo, as it will be saved`} /> : null}
          {problem ? <p className="logo-editor-problem">{problem}</p> : null}
        </div>
        <label className="logo-editor-switch">
          <input type="checkbox" checked={removeBackground} onChange={(e) => setRemoveBackground(e.target.checked)} />
          Remove the background
        </label>
        <label className="logo-editor-switch">
          <input type="checkbox" checked={trim} onChange={(e) => setTrim(e.target.checked)} />
          Trim to the drawing
        </label>
        <label className="logo-editor-slider">
          Room around it
          <input
            type="range"
            min={0}
            max={0.3}
            step={0.01}
            value={padding}
            onChange={(e) => setPadding(Number(e.target.value))}
          />
        </label>
        {square ? <p className="muted">A mark is square, for app icons and small places.</p> : null}
        <div className="logo-editor-buttons">
          {onUseOriginal ? (
            <button type="button" disabled={handing} onClick={() => handOver(onUseOriginal)}>
              Upload it as it is
            </button>
          ) : null}
          <button type="button" disabled={handing} onClick={onCancel}>
            Cancel
          </button>
          <button
            type="button"
            className="primary"
            disabled={handing || !result}
            onClick={() => result && handOver(() => onUse(result.png))}
          >
            {handing ? "Saving…" : "Use this"}
          </button>
        </div>
      </div>
    </div>
  );
}
