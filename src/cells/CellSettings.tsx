import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";
import { CellContentsPanel } from "./CellContentsPanel";
import { CellContext } from "./CellContext";
import type { CellMenuActions } from "./CellMenu";
import { CellReachPanel } from "./CellReachPanel";
import { useCanvasLanguage, useLanguageOptions } from "./canvasLanguage";
import { cellOutsideUrl, isHiddenFromShareLink, isInPersonalLayer, isTitleHidden, shortRelativeTime } from "./cellFacts";
import { ConfigFieldInput } from "./ConfigFieldInput";
import { readConfigFields, type ConfigField, type FieldValues } from "./configFields";
import { useCellContextValue } from "./useCellContextValue";
import { Icon } from "../icons/Icon";
import { typeInitials } from "../icons/iconFor";
import { assetTypesApi, cellsApi } from "../lib/api/cells";
import { viewsApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { openExternal } from "../lib/openExternal";
import { cellFields } from "../lib/records";
import { getServerBase } from "../lib/server";
import type { Cell } from "../lib/types";
import { cellColor } from "../ui/colors";
import { useEscapeLayer } from "../ui/escapeLayers";
import { useCopied } from "../ui/useCopied";
import { ConfirmButton } from "../ui/ConfirmButton";
import { hasStoredSecret, settingsPatch, shownFields, startValues, withFieldOptions } from "./fieldsEditor";

export { ConfirmButton } from "../ui/ConfirmButton";

export type CellSettingsProps = {
  asset: Cell;
  actions?: CellMenuActions;
  sceneId: string;
  open: boolean;
  onChanged?: () => void;
  onDone: () => void;
};

export function hasCellSettings(cell: Pick<Cell, "type">): boolean {
  return cell.type !== "tovrel/scene";
}

export function isAccountCell(cell: Pick<Cell, "type">): boolean {
  return cell.type.endsWith("/account");
}

const keepInside = (event: MouseEvent | PointerEvent) => event.stopPropagation();

function updateLine(cell: Cell): string | null {
  const raw = cell.updated_at || cell.refreshed_at;
  const age = typeof raw === "string" ? shortRelativeTime(raw) : undefined;
  if (!age) return null;
  if (age === "now") return "Updated just now";
  if (/^\d+[a-z]$/.test(age)) return `Updated ${age} ago`;
  return `Updated ${age}`;
}

function IdentityCard({ asset }: { asset: Cell }) {
  const line = updateLine(asset);
  return (
    <div className="settings-identity">
      <span className="settings-identity-glyph" style={{ color: cellColor(asset) }}>
        {asset.icon ? <Icon name={asset.icon} size={16} /> : typeInitials(asset.type)}
      </span>
      <div>
        <div className="settings-identity-name">{asset.name}</div>
        {line ? <div className="settings-muted">{line}</div> : null}
      </div>
    </div>
  );
}

type Base = { cellId: string; updatedAt: unknown; fields: Record<string, unknown>; name: string };

function FieldsEditor({ asset, sceneId, onChanged }: { asset: Cell; sceneId: string; onChanged?: () => void }) {
  const [defs, setDefs] = useState<ConfigField[] | null>(null);
  // After a save the sent values stand until the cell comes back with a newer version.
  const [saved, setSaved] = useState<Base | null>(null);
  const base =
    saved && saved.cellId === asset.id && saved.updatedAt === asset.updated_at
      ? saved
      : { cellId: asset.id, updatedAt: asset.updated_at, fields: cellFields(asset), name: asset.name };
  const [values, setValues] = useState<FieldValues>({});
  const [name, setName] = useState(asset.name);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");
  const running = useRef(false);
  const shown = useRef(true);
  const storedRef = useRef(base.fields);
  storedRef.current = base.fields;

  useEffect(() => {
    shown.current = true;
    let current = true;
    Promise.all([assetTypesApi.configFields(asset.type), cellsApi.fieldOptions(sceneId, asset.id).catch(() => ({}))]).then(
      ([fields, overlay]) => {
        if (!current) return;
        const declared = withFieldOptions(readConfigFields(fields), overlay);
        setDefs(declared);
        setValues(startValues(declared, storedRef.current));
      },
      () => current && setDefs(null),
    );
    return () => {
      current = false;
      shown.current = false;
    };
  }, [asset.id, asset.type, sceneId]);

  const fields = defs ?? [];
  const patch = settingsPatch(fields, values, base.fields, name, base.name);
  const save = () => {
    if (!patch || running.current) return;
    running.current = true;
    setSaving(true);
    setError("");
    const sentFields = patch.fields;
    const sentName = patch.name;
    cellsApi.update(sceneId, asset.id, patch).then(
      () => {
        running.current = false;
        if (!shown.current) return;
        setSaving(false);
        const fieldsNow = sentFields ?? base.fields;
        setSaved({ cellId: asset.id, updatedAt: asset.updated_at, fields: fieldsNow, name: sentName ?? base.name });
        setValues(startValues(fields, fieldsNow));
        if (sentName !== undefined) setName(sentName);
        onChanged?.();
      },
      (failure: unknown) => {
        running.current = false;
        if (!shown.current) return;
        setSaving(false);
        setError(errorText(failure));
      },
    );
  };
  const onNameKey = (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      save();
    }
  };
  return (
    <section className="settings-fields">
      <label className="config-field-label" htmlFor={`cell-name-${asset.id}`}>
        Name
      </label>
      <input
        id={`cell-name-${asset.id}`}
        value={name}
        spellCheck={false}
        autoComplete="off"
        onChange={(event) => setName(event.target.value)}
        onKeyDown={onNameKey}
      />
      {shownFields(fields, values).map((field) => {
        const def = hasStoredSecret(field, base.fields)
          ? { ...field, type: { ...field.type, placeholder: "Saved — type a new one to replace it" } }
          : field;
        return (
          <ConfigFieldInput key={field.id} def={def} value={values[field.id]} onChange={(value) => setValues((now) => ({ ...now, [field.id]: value }))} />
        );
      })}
      {error ? (
        <p className="settings-error" role="alert">
          {error}
        </p>
      ) : null}
      <button type="button" className="settings-button primary" disabled={!patch || saving} onClick={save}>
        {saving ? "Saving…" : "Save"}
      </button>
    </section>
  );
}

const AUDIENCES = [
  { value: "mine", label: "Just me", detail: "Only your own jobs can use it." },
  { value: "shared", label: "Everyone", detail: "Every member of this workspace." },
] as const;

function AudienceChoice({ asset, sceneId, onChanged }: { asset: Cell; sceneId: string; onChanged?: () => void }) {
  const read = (): "mine" | "shared" => (isInPersonalLayer(asset) ? "mine" : "shared");
  const [choice, setChoice] = useState(read);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const shownFor = useRef(asset.id);
  useEffect(() => {
    shownFor.current = asset.id;
    setChoice(isInPersonalLayer(asset) ? "mine" : "shared");
    setError("");
    // Read again only when the cell or its layer changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [asset.id, asset.layer_slug]);
  const choose = (next: "mine" | "shared") => {
    if (next === choice || busy) return;
    const cellId = asset.id;
    setBusy(true);
    setError("");
    viewsApi.setLayer(sceneId, cellId, next === "mine" ? "mine" : null).then(
      () => {
        if (shownFor.current !== cellId) return;
        setBusy(false);
        setChoice(next);
        onChanged?.();
      },
      (failure: unknown) => {
        if (shownFor.current !== cellId) return;
        setBusy(false);
        setError(errorText(failure));
      },
    );
  };
  return (
    <section className="settings-audience">
      <h3 className="settings-label">Who can use this account?</h3>
      <div role="group" aria-label="Who can use this account?">
        {AUDIENCES.map((option) => (
          <button
            key={option.value}
            type="button"
            className="settings-option"
            aria-pressed={choice === option.value}
            disabled={busy}
            onClick={() => choose(option.value)}
          >
            <span>{option.label}</span>
            <span className="settings-muted">{option.detail}</span>
          </button>
        ))}
      </div>
      {error ? (
        <p className="settings-error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );
}

function Row({ title, sub, children }: { title: string; sub: string; children?: React.ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <div className="settings-row-title">{title}</div>
        <div className="settings-muted">{sub}</div>
      </div>
      <div className="settings-row-control">{children}</div>
    </div>
  );
}

function Group({ title, rows }: { title: string; rows: (React.ReactElement | null | false)[] }) {
  const present = rows.filter(Boolean);
  if (present.length === 0) return null;
  return (
    <section className="settings-group" aria-label={title}>
      <h3 className="settings-label">{title}</h3>
      {present}
    </section>
  );
}

function CopyButton({ text }: { text: string }) {
  const [copied, copy] = useCopied();
  return (
    <button type="button" className="settings-button" onClick={() => copy(text)}>
      {copied ? "Copied" : "Copy"}
    </button>
  );
}

const isWebView = (cell: Cell) => cell.type === "tovrel/webview" || cell.type === "webview";

function LanguageRow({ asset }: { asset: Cell }) {
  const [language, setLanguage] = useCanvasLanguage(asset.id);
  const options = useLanguageOptions(getServerBase());
  return (
    <Row title="Language" sub="This view translated for you; others read it in their own.">
      <select aria-label="Language" value={language ?? ""} onChange={(event) => setLanguage(event.target.value || null)}>
        <option value="">Original</option>
        {options.map((option) => (
          <option key={option.code} value={option.code}>
            {option.name}
          </option>
        ))}
      </select>
    </Row>
  );
}

function TransferRow({ asset, actions }: { asset: Cell; actions: CellMenuActions }) {
  const targets = actions.transferTargets ?? [];
  const [target, setTarget] = useState(targets[0]?.id ?? "");
  const chosen = targets.some((t) => t.id === target) ? target : (targets[0]?.id ?? "");
  const transfer = actions.onTransferAsset;
  if (!transfer) return null;
  return (
    <Row title="Another scene" sub="Copy keeps it here too; move takes it out of this scene.">
      <select aria-label="Another scene" style={{ maxWidth: 180 }} value={chosen} onChange={(event) => setTarget(event.target.value)}>
        {targets.map((t) => (
          <option key={t.id} value={t.id}>
            {t.name}
          </option>
        ))}
      </select>
      <button type="button" className="settings-button" onClick={() => transfer(asset, chosen, "copy")}>
        Copy
      </button>
      <ConfirmButton label="Move" confirmLabel="Move it out" onConfirm={() => transfer(asset, chosen, "move")} />
    </Row>
  );
}

function ActionRows({ asset, actions }: { asset: Cell; actions: CellMenuActions }) {
  const share = cellOutsideUrl(asset);
  const titleHidden = isTitleHidden(asset);
  const webView = isWebView(asset);
  const shareHidden = isHiddenFromShareLink(asset);
  const a = actions;
  return (
    <>
      <Group
        title="Sharing"
        rows={[
          asset.link_shared ? (
            <Row key="link" title="Link" sub="On: anyone with the link can open it.">
              {share ? <CopyButton text={share} /> : null}
              <ConfirmButton label="Reset" confirmLabel="Old link stops" onConfirm={() => a.onResetShareLink?.(asset)} />
              <button type="button" className="settings-button" onClick={() => a.onUnshareLink?.(asset)}>
                Turn off
              </button>
            </Row>
          ) : a.onShareByLink ? (
            <Row key="link" title="Link" sub="Off: only people in this scene can open it.">
              <button type="button" className="settings-button" onClick={() => a.onShareByLink?.(asset)}>
                Share by link
              </button>
            </Row>
          ) : null,
          share ? (
            <Row key="open" title="Open in browser" sub={share}>
              <button type="button" className="settings-button" onClick={() => void openExternal(share)}>
                Open
              </button>
            </Row>
          ) : null,
          a.onToggleShareHidden && !isInPersonalLayer(asset) ? (
            <Row key="scene-link" title="On the scene's share link" sub={shareHidden ? "Hidden." : "Shown to anyone the scene is shared with."}>
              <button type="button" className="settings-button" onClick={() => a.onToggleShareHidden?.(asset, !shareHidden)}>
                {shareHidden ? "Show" : "Hide"}
              </button>
            </Row>
          ) : null,
        ]}
      />
      <Group
        title="Display"
        rows={[
          a.onToggleHideTitle ? (
            <Row key="title" title="Title" sub={titleHidden ? "Hidden on the tile." : "Shown on the tile."}>
              <button type="button" className="settings-button" onClick={() => a.onToggleHideTitle?.(asset, !titleHidden)}>
                {titleHidden ? "Show" : "Hide"}
              </button>
            </Row>
          ) : null,
          webView && a.onToggleInteractive ? (
            <Row
              key="interactive"
              title="Interactive"
              sub={asset.view_config?.interactive ? "Clicks on the tile reach the view." : "A click on the tile opens it."}
            >
              <button type="button" className="settings-button" onClick={() => a.onToggleInteractive?.(asset, !asset.view_config?.interactive)}>
                {asset.view_config?.interactive ? "Turn off" : "Turn on"}
              </button>
            </Row>
          ) : null,
          webView ? <LanguageRow key="language" asset={asset} /> : null,
        ]}
      />
    </>
  );
}

function MoreRows({ asset, actions }: { asset: Cell; actions: CellMenuActions }) {
  return (
    <Group
      title="More"
      rows={[
        actions.onOpenHistory ? (
          <Row key="history" title="Version history" sub="Every version of this cell, and what changed it.">
            <button type="button" className="settings-button" onClick={() => actions.onOpenHistory?.(asset)}>
              Open
            </button>
          </Row>
        ) : null,
        actions.onTransferAsset && (actions.transferTargets ?? []).length > 0 ? <TransferRow key={`transfer:${asset.id}`} asset={asset} actions={actions} /> : null,
      ]}
    />
  );
}

export function CellSettings({ asset, actions, sceneId, open, onChanged, onDone }: CellSettingsProps) {
  useEscapeLayer(open, onDone);
  const context = useCellContextValue(sceneId || null);
  return (
    <div className="cell-settings" aria-label={`${asset.name} settings`} onPointerDown={keepInside} onClick={keepInside}>
      <div className="cell-settings-bar">
        <span className="cell-settings-title">Settings</span>
        <button type="button" className="cell-settings-done" onClick={onDone}>
          Done
        </button>
      </div>
      <div className="cell-settings-body">
        <IdentityCard asset={asset} />
        <FieldsEditor key={asset.id} asset={asset} sceneId={sceneId} onChanged={onChanged} />
        {isAccountCell(asset) ? <AudienceChoice asset={asset} sceneId={sceneId} onChanged={onChanged} /> : null}
        <CellReachPanel asset={asset} sceneId={sceneId} />
        {actions ? <ActionRows asset={asset} actions={actions} /> : null}
        <section className="settings-contents">
          <h3 className="settings-label">What it's made of</h3>
          <CellContext.Provider value={context}>
            <CellContentsPanel asset={asset} sceneId={sceneId || null} />
          </CellContext.Provider>
        </section>
        {actions ? <MoreRows asset={asset} actions={actions} /> : null}
      </div>
    </div>
  );
}
