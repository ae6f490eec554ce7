import { useEffect, useRef, useState, type DragEvent } from "react";
import { errorText } from "../lib/apiFetch";
import { brandApi } from "../lib/api";
import { getServerBase } from "../lib/server";
import type { Scene } from "../lib/types";
import { ConfirmButton } from "../ui/ConfirmButton";
import {
  ACCENT_SWATCHES,
  baseCards,
  BRAND_BASES,
  checkKey,
  countSources,
  DEFAULT_ACCENT,
  faceCards,
  faceOf,
  isOwnAccent,
  LOGO_SLOTS,
  logoAccents,
  MAX_DRAFT_FILES,
  mergeDraft,
  plural,
  radiusCards,
  safeColour,
  type Brand,
  type BrandState,
  type ColourCheck,
  type LogoSlot,
} from "./brandModel";
import { ColorPicker } from "./ColorPicker";
import { DesignPreview } from "./DesignPreview";
import { LogoEditor } from "./LogoEditor";
import {
  fetchLogo,
  isSingleColourLogo,
  logoAddress,
  logoPalette,
  refuseLogoFile,
  rememberLogo,
} from "./logoImage";

const CHECK_DELAY_MS = 350;
const LIGHT_TINT = "#ece8df";
const SPECIMENS =
  "/_fonts/css2?family=Archivo:wdth,wght@62..125,100..900&family=Fraunces:opsz,wght@9..144,300..700" +
  "&family=Instrument+Serif&family=Inter:opsz,wght@14..32,400..700&display=swap";

type Editing = { slot: LogoSlot; source: Blob; tint?: string; original?: File };

function addSpecimens(): void {
  if (document.querySelector("link[data-design-specimens]")) return;
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = getServerBase() + SPECIMENS;
  link.setAttribute("data-design-specimens", "");
  document.head.appendChild(link);
}

/** The design of a scene or world: the settings sheet shows it for the "design" section. */
export function DesignSection({ scene, isWorld }: { scene: Scene; isWorld: boolean }) {
  // A new scene starts a new editor, so nothing of the previous scene's answers can land in it.
  return <DesignEditor key={scene.id} sceneId={scene.id} isWorld={isWorld} />;
}

function useStillOpen() {
  const open = useRef(true);
  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);
  return open;
}

function cleanState(state: BrandState): BrandState {
  return { ...state, look: state.look ?? {}, options: state.options ?? {} };
}

function DesignEditor({ sceneId, isWorld }: { sceneId: string; isWorld: boolean }) {
  const open = useStillOpen();
  const [state, setState] = useState<BrandState | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [copy, setCopy] = useState<Brand | null>(null);
  const [changed, setChanged] = useState(false);
  const [note, setNote] = useState("");
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const [checks, setChecks] = useState<ColourCheck[]>([]);
  const { palette, singleLight } = useLogoFacts(copy?.logo);

  const adopt = (answer: BrandState) => {
    const next = cleanState(answer);
    setState(next);
    setCopy(next.brand ?? (isWorld ? {} : null));
    setChanged(false);
    setChecks(next.look.checks ?? []);
  };

  useEffect(() => {
    brandApi
      .get(sceneId)
      .then((answer) => open.current && adopt(answer as BrandState))
      .catch((failure: unknown) => open.current && setLoadError(errorText(failure)));
    // Loads once per editor; a new scene mounts a new one.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const edit = (patch: Partial<Brand>) => {
    setCopy((current) => ({ ...(current ?? {}), ...patch }));
    setChanged(true);
    setNote("");
  };

  // Colour checks: 350 ms after the last change of a checked field, and once on opening with an accent.
  const key = checkKey(copy);
  const accent = safeColour(copy?.accent);
  useEffect(() => {
    if (!copy || !accent) return;
    const brand = copy;
    const timer = setTimeout(() => {
      brandApi
        .check(sceneId, brand)
        .then((answer) => {
          const list = (answer as { look?: { checks?: ColourCheck[] } }).look?.checks;
          if (open.current && Array.isArray(list)) setChecks(list);
        })
        // A failed colour check is ignored: the last checks stay.
        .catch(() => undefined);
    }, CHECK_DELAY_MS);
    return () => clearTimeout(timer);
    // Only the checked fields start a check.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const save = async (brand: Brand, done: string) => {
    setSaving(true);
    setError("");
    try {
      const answer = (await brandApi.save(sceneId, brand)) as BrandState;
      if (!open.current) return;
      adopt(answer);
      setNote(done);
    } catch (failure) {
      if (open.current) setError(errorText(failure));
    } finally {
      if (open.current) setSaving(false);
    }
  };

  if (loadError) return <p className="design-error">{loadError}</p>;
  if (!state) return <p className="muted">Loading…</p>;

  const foot = (
    <div className="design-foot">
      <ConfirmButton
        label={isWorld ? "Reset to Tovrel" : "Use the world's design"}
        confirmLabel={isWorld ? "Sure? Reset to Tovrel" : "Sure? Use the world's design"}
        armedMs={4000}
        disabled={saving}
        onConfirm={() => void save({}, "Cleared.")}
      />
      <span className="design-note">{changed ? "Not saved yet" : note}</span>
      <button type="button" className="primary" disabled={!changed || saving} onClick={() => copy && void save(copy, "Saved. Views pick it up the next time they open.")}>
        {saving ? "Saving…" : "Save"}
      </button>
    </div>
  );

  if (!copy) {
    const inherited = state.inherited;
    return (
      <section className="design-section">
        <div className="design-columns">
          <div className="design-inherited">
            <h3>Uses the world's design</h3>
            {inherited && Object.keys(inherited).length > 0 ? (
              <p className="design-summary">
                {inherited.name ? <strong>{inherited.name}</strong> : null}{" "}
                <span className="design-dot" style={{ background: safeColour(inherited.accent) ?? DEFAULT_ACCENT }} />{" "}
                {faceOf(inherited.display)} · {BRAND_BASES[inherited.base ?? "paper"]?.name ?? "Paper"}
              </p>
            ) : (
              <p className="muted">The world has none set, so views use Tovrel's.</p>
            )}
            <button
              type="button"
              onClick={() => {
                setCopy(structuredClone(inherited ?? {}));
                setChanged(true);
                setNote("");
              }}
            >
              Give this scene its own
            </button>
          </div>
          <DesignPreview brand={inherited ?? {}} editable={false} />
        </div>
        {note ? <p className="design-note">{note}</p> : null}
        {error ? <p className="design-error">{error}</p> : null}
      </section>
    );
  }

  return (
    <section className="design-section">
      {!isWorld ? <p className="muted">This scene has its own design, over the world's.</p> : null}
      <div className="design-columns">
        <div className="design-fields">
          <StartFrom sceneId={sceneId} copy={copy} onDraft={(draft) => {
            setCopy((current) => mergeDraft(current ?? {}, draft));
            setChanged(true);
            setNote("");
          }} onEdit={edit} onError={setError} />
          <NameAndLogo sceneId={sceneId} copy={copy} singleLight={singleLight} onEdit={edit} onError={setError} />
          <Accent copy={copy} palette={palette} checks={accent ? checks : []} onEdit={edit} />
          <Ground state={state} copy={copy} onEdit={edit} />
          <Headings state={state} copy={copy} onEdit={edit} />
          <Corners state={state} copy={copy} onEdit={edit} />
        </div>
        <DesignPreview brand={copy} editable onChange={edit} />
      </div>
      {foot}
      {error ? <p className="design-error">{error}</p> : null}
    </section>
  );
}

type PartProps = { copy: Brand; onEdit: (patch: Partial<Brand>) => void };

function StartFrom({
  sceneId,
  copy,
  onDraft,
  onEdit,
  onError,
}: PartProps & { sceneId: string; onDraft: (draft: Brand) => void; onError: (text: string) => void }) {
  const open = useStillOpen();
  const [more, setMore] = useState(false);
  const [links, setLinks] = useState("");
  const [files, setFiles] = useState<File[]>([]);
  const [running, setRunning] = useState<number | null>(null);
  const [drafted, setDrafted] = useState(false);
  const website = copy.website ?? "";
  const sources = countSources(website, links, files);

  const draft = async () => {
    setRunning(sources);
    onError("");
    try {
      const answer = (await brandApi.draft(sceneId, { website: website.trim(), links, files })) as { draft?: Brand };
      if (!open.current) return;
      if (answer.draft) onDraft(answer.draft);
      setDrafted(true);
    } catch (failure) {
      if (open.current) onError(errorText(failure));
    } finally {
      if (open.current) setRunning(null);
    }
  };

  return (
    <fieldset className="design-part">
      <legend>Start from</legend>
      <label>
        Your website
        <input value={website} onChange={(e) => onEdit({ website: e.target.value })} placeholder="https://" />
      </label>
      <button type="button" disabled={running !== null || sources === 0} onClick={() => void draft()}>
        {running !== null ? "Drafting…" : "Draft"}
      </button>
      <button type="button" className="link" aria-expanded={more} onClick={() => setMore(!more)}>
        More sources
      </button>
      {more ? (
        <div className="design-more">
          <label>
            Socials and other links, one per line
            <textarea value={links} onChange={(e) => setLinks(e.target.value)} rows={3} />
          </label>
          <label className="design-files">
            <input
              type="file"
              multiple
              accept="image/*,application/pdf"
              onChange={(e) => setFiles([...(e.target.files ?? [])].slice(0, MAX_DRAFT_FILES))}
            />
            {files.length ? `${plural(files.length, "file")} to read` : "Add logos, a brand guide, screenshots or anything you like the look of"}
          </label>
        </div>
      ) : null}
      <p className="muted">
        {running !== null
          ? `Reading ${plural(running, "source")}…`
          : drafted
            ? "Drafted. Look it over in the preview, then save."
            : "Reads its logo, colour and type, and fills in everything below."}
      </p>
    </fieldset>
  );
}

/** One fact read from a stored logo (its colours, whether it is one colour), once per address. */
function useLogoFact<T>(address: string | undefined, read: (image: Blob) => Promise<T>, none: T): T {
  const [fact, setFact] = useState<{ address?: string; value: T }>({ value: none });
  useEffect(() => {
    let current = true;
    if (address) {
      void fetchLogo(address)
        .then(read)
        .then((value) => current && setFact({ address, value }))
        // A logo that cannot be fetched or read is ignored: it adds no colours.
        .catch(() => undefined);
    }
    return () => {
      current = false;
    };
    // `read` is one of two module functions, fixed per call site.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [address]);
  return address && fact.address === address ? fact.value : none;
}

const NO_COLOURS: string[] = [];

function useLogoFacts(logo: Brand["logo"]) {
  const palette = useLogoFact(logo?.light || logo?.mark || logo?.dark, logoPalette, NO_COLOURS);
  const singleLight = useLogoFact(logo?.light, isSingleColourLogo, false);
  return { palette, singleLight };
}

function NameAndLogo({
  sceneId,
  copy,
  singleLight,
  onEdit,
  onError,
}: PartProps & { sceneId: string; singleLight: boolean; onError: (text: string) => void }) {
  const open = useStillOpen();
  const [editing, setEditing] = useState<Editing | null>(null);
  const [slotProblem, setSlotProblem] = useState<{ slot: LogoSlot; text: string } | null>(null);
  const logo = copy.logo ?? {};

  const choose = (slot: LogoSlot, file: File | undefined) => {
    if (!file) return;
    const refusal = refuseLogoFile(file);
    setSlotProblem(refusal ? { slot, text: refusal } : null);
    if (!refusal) setEditing({ slot, source: file, original: file });
  };
  const openStored = (slot: LogoSlot, address: string, tint?: string) => {
    setSlotProblem(null);
    fetchLogo(address)
      .then((source) => open.current && setEditing({ slot, source, tint }))
      .catch((failure: unknown) => open.current && setSlotProblem({ slot, text: (failure as Error).message }));
  };
  const upload = async (slot: LogoSlot, file: File) => {
    onError("");
    try {
      const { url } = (await brandApi.uploadLogo(sceneId, file)) as { url: string };
      rememberLogo(url, file);
      if (!open.current) return;
      onEdit({ logo: { ...logo, [slot]: url } });
      setEditing(null);
    } catch (failure) {
      if (open.current) onError(errorText(failure));
      throw failure;
    }
  };

  return (
    <fieldset className="design-part">
      <legend>Name and logo</legend>
      <label>
        Name
        <input
          value={copy.name ?? ""}
          onChange={(e) => onEdit({ name: e.target.value === "" ? undefined : e.target.value })}
        />
      </label>
      <div className="design-logos">
        {LOGO_SLOTS.map(({ slot, name, ground }) => {
          const address = logoAddress(logo[slot]);
          const pick = (
            <input
              type="file"
              aria-label={address ? `Replace the ${name} logo` : `Choose the ${name} logo`}
              accept="image/png,image/jpeg,image/webp,image/svg+xml"
              onChange={(e) => {
                choose(slot, e.target.files?.[0]);
                e.target.value = "";
              }}
            />
          );
          return (
            <div
              key={slot}
              className="design-logo-slot"
              data-slot={slot}
              style={{ background: ground }}
              onDragOver={(e) => e.preventDefault()}
              onDrop={(e: DragEvent) => {
                e.preventDefault();
                choose(slot, e.dataTransfer.files[0]);
              }}
            >
              <span className="design-logo-name">{name}</span>
              {address ? (
                <>
                  <button type="button" className="design-logo-image" onClick={() => openStored(slot, logo[slot]!)}>
                    <img src={address} alt={`${name} logo`} referrerPolicy="no-referrer" />
                  </button>
                  <label className="design-logo-action">
                    Replace
                    {pick}
                  </label>
                  <button type="button" onClick={() => onEdit({ logo: { ...logo, [slot]: undefined } })}>
                    Remove
                  </button>
                </>
              ) : (
                <label className="design-logo-drop">
                  Drop a file or choose one
                  {pick}
                </label>
              )}
              {slot === "dark" && !address && singleLight && logo.light ? (
                <button type="button" onClick={() => openStored("dark", logo.light!, LIGHT_TINT)}>
                  Make from light
                </button>
              ) : null}
              {slotProblem?.slot === slot ? <p className="design-error">{slotProblem.text}</p> : null}
            </div>
          );
        })}
      </div>
      <label className="design-switch">
        <input
          type="checkbox"
          aria-label="Logo on share pages and link previews"
          checked={!!copy.logoOnShare}
          onChange={(e) => onEdit({ logoOnShare: e.target.checked })}
        />
        Your logo on share pages
      </label>
      {editing ? (
        <LogoEditor
          slot={editing.slot}
          source={editing.source}
          tint={editing.tint}
          onCancel={() => setEditing(null)}
          onUse={(png) => upload(editing.slot, new File([png], `${editing.slot}.png`, { type: "image/png" }))}
          onUseOriginal={editing.original ? () => upload(editing.slot, editing.original!) : undefined}
        />
      ) : null}
    </fieldset>
  );
}

function Accent({ copy, palette, checks, onEdit }: PartProps & { palette: string[]; checks: ColourCheck[] }) {
  const [picking, setPicking] = useState(false);
  const accent = safeColour(copy.accent);
  const own = isOwnAccent(accent);
  // With no accent of its own the world wears the default, so that swatch reads as chosen.
  const shown = accent ?? DEFAULT_ACCENT;
  const fromLogo = logoAccents(palette);
  const swatch = (colour: string, label: string) => (
    <button
      key={colour}
      type="button"
      className="design-swatch"
      aria-pressed={shown === colour}
      aria-label={label}
      title={colour}
      style={{ background: colour }}
      onClick={() => onEdit({ accent: colour })}
    />
  );
  return (
    <fieldset className="design-part">
      <legend>Accent</legend>
      <div className="design-swatches">
        {ACCENT_SWATCHES.map((colour) => swatch(colour, colour))}
        <button
          type="button"
          className={own ? "design-swatch own lit" : "design-swatch own"}
          aria-label="Your own colour"
          aria-expanded={picking}
          title={own ? accent : "Your own colour"}
          style={own ? { background: accent } : undefined}
          onClick={() => setPicking(!picking)}
        />
      </div>
      {picking ? <ColorPicker value={accent ?? DEFAULT_ACCENT} onChange={(hex) => onEdit({ accent: hex })} /> : null}
      {fromLogo.length ? (
        <div className="design-swatches from-logo">
          <span className="muted">From your logo</span>
          {fromLogo.map((colour) => swatch(colour, `${colour} from your logo`))}
        </div>
      ) : null}
      {checks.length ? (
        <ul className="design-checks">
          {checks.map((check, index) => {
            const suggest = safeColour(check.suggest);
            return (
              <li key={index} className={check.level === "alert" ? "alert" : "warn"}>
                {check.text}
                {suggest ? (
                  <button type="button" onClick={() => onEdit({ accent: suggest })}>
                    Use {suggest}
                  </button>
                ) : null}
              </li>
            );
          })}
        </ul>
      ) : null}
    </fieldset>
  );
}

function Ground({ state, copy, onEdit }: PartProps & { state: BrandState }) {
  const current = copy.base ?? "paper";
  return (
    <fieldset className="design-part">
      <legend>Ground</legend>
      <div className="design-cards">
        {baseCards(state, copy.base).map((base) => (
          <button key={base.id} type="button" className="design-card" aria-pressed={current === base.id} onClick={() => onEdit({ base: base.id })}>
            <span className="design-samples">
              <span style={{ background: base.light[0], color: base.light[1] }}>Aa</span>
              <span style={{ background: base.dark[0], color: base.dark[1] }}>Aa</span>
            </span>
            <strong>{base.name}</strong>
            <span className="muted">{base.describe}</span>
          </button>
        ))}
      </div>
    </fieldset>
  );
}

function Headings({ state, copy, onEdit }: PartProps & { state: BrandState }) {
  useEffect(addSpecimens, []);
  const current = faceOf(copy.display);
  const text = copy.text || "Inter";
  return (
    <fieldset className="design-part">
      <legend>Headings</legend>
      <div className="design-cards">
        {faceCards(state, copy.display).map((face) => (
          <button
            key={face.face}
            type="button"
            className="design-card"
            aria-pressed={current === face.face}
            onClick={() => onEdit({ display: face.face, fonts: undefined })}
          >
            <span
              className="design-face-sample"
              style={{ fontFamily: `"${face.face.replace(/["\\]/g, "")}", serif`, fontWeight: face.weight, fontStretch: face.stretch, fontSize: face.size }}
            >
              Aa
            </span>
            <strong>{face.face}</strong>
            {face.describe ? <span className="muted">{face.describe}</span> : null}
          </button>
        ))}
      </div>
      <p className="muted">
        Text is {text}, whichever you pick.{" "}
        {text !== "Inter" ? (
          <button type="button" onClick={() => onEdit({ text: undefined })}>
            Use Inter
          </button>
        ) : null}
      </p>
    </fieldset>
  );
}

function Corners({ state, copy, onEdit }: PartProps & { state: BrandState }) {
  const current = copy.radius ?? 0;
  return (
    <fieldset className="design-part">
      <legend>Corners</legend>
      <div className="design-cards">
        {radiusCards(state, copy.radius).map((corner) => (
          <button key={corner.id} type="button" className="design-card" aria-pressed={current === corner.id} onClick={() => onEdit({ radius: corner.id })}>
            <span className="design-corner" style={{ borderTopLeftRadius: `${corner.id * 1.4}px` }} />
            <strong>{corner.name}</strong>
          </button>
        ))}
      </div>
    </fieldset>
  );
}
