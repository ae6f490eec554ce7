import { useState, type ReactNode } from "react";
import { scenesApi } from "../lib/api/scenes";
import { PersonFace } from "../people/PersonFace";
import { audienceSentence, layerDeleteQuestion, type AudienceSummary, type LayerAudience, type LayerSection } from "./layers";

const MAX_FACES = 4;

function SpeechMark() {
  return (
    <svg width="11" height="11" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M4 5h16v11H9l-5 4z" />
    </svg>
  );
}

export function LayerWho({ audience }: { audience: AudienceSummary }) {
  const faces = (audience.faces ?? []).slice(0, MAX_FACES);
  return (
    <span className="layer-who" title={audienceSentence(audience)}>
      {faces.map((face, at) => (
        <PersonFace key={face.id ?? face.user_id ?? at} person={face} />
      ))}
      {audience.people > faces.length ? <span className="layer-who-more">+{audience.people - faces.length}</span> : null}
      {(audience.groups ?? []).map((group) => (
        <span key={`${group.platform}:${group.name}`} className="layer-who-group">
          <SpeechMark />
          {group.name}
        </span>
      ))}
    </span>
  );
}

export function LayerNameInput({ name, onCommit, onCancel }: { name: string; onCommit: (text: string) => void; onCancel: () => void }) {
  const [text, setText] = useState(name);
  const [done, setDone] = useState(false);
  const finish = (commit: boolean) => {
    if (done) return;
    setDone(true);
    if (commit) onCommit(text.trim());
    else onCancel();
  };
  return (
    <input
      className="settings-field layer-name-input"
      aria-label="Layer name"
      autoFocus
      maxLength={60}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={() => finish(true)}
      onKeyDown={(event) => {
        if (event.key === "Enter") finish(true);
        else if (event.key === "Escape") {
          event.stopPropagation();
          finish(false);
        }
      }}
    />
  );
}

export function LayerHeader({
  sceneId,
  slug,
  name,
  count,
  audience,
  editable,
  onChanged,
  onDeleted,
}: {
  sceneId: string;
  slug: string;
  name: string;
  count: number;
  audience: AudienceSummary | null;
  editable: boolean;
  onChanged: () => void;
  onDeleted: () => void;
}) {
  const [state, setState] = useState<"shown" | "renaming" | "deleting">("shown");
  const commit = (text: string) => {
    setState("shown");
    if (!text || text === name) return;
    scenesApi.renameLayer(sceneId, slug, text).then(onChanged, () => undefined);
  };
  if (state === "deleting")
    return (
      <div className="section-label layer-label">
        <span className="layer-confirm">{layerDeleteQuestion(name, count, audience)}</span>
        <button type="button" className="layer-action danger" onClick={() => void scenesApi.deleteLayer(sceneId, slug).then(onDeleted, () => undefined)}>
          Delete
        </button>
        <button type="button" className="layer-action" onClick={() => setState("shown")}>
          Cancel
        </button>
      </div>
    );
  return (
    <div className="section-label layer-label">
      {state === "renaming" ? (
        <LayerNameInput name={name} onCommit={commit} onCancel={() => setState("shown")} />
      ) : (
        <span>
          {name} <b className="section-meta">{count}</b>
        </span>
      )}
      {editable && state === "shown" ? (
        <span className="layer-actions">
          <button type="button" className="layer-action" onClick={() => setState("renaming")}>
            Rename
          </button>
          <button type="button" className="layer-action" onClick={() => setState("deleting")}>
            Delete
          </button>
        </span>
      ) : null}
      {audience ? <LayerWho audience={audience} /> : null}
    </div>
  );
}

function NotedLabel({ name, note, count, audience, children }: { name: string; note: string; count: number; audience: AudienceSummary | null; children?: ReactNode }) {
  return (
    <div className="section-label layer-label">
      {name}{" "}
      <span className="section-meta">
        {note}
        <b>{count}</b>
      </span>
      {audience ? <LayerWho audience={audience} /> : null}
      {children}
    </div>
  );
}

export type SectionGridProps = { section: LayerSection; emptyLabel?: string };

export function LayerSections({
  sceneId,
  sections,
  audiences,
  linkCopied,
  onShare,
  onLayersChanged,
  onLayerDeleted,
  renderGrid,
}: {
  sceneId: string;
  sections: LayerSection[];
  audiences: LayerAudience | null;
  linkCopied: boolean;
  onShare: () => void;
  onLayersChanged: () => void;
  onLayerDeleted: () => void;
  renderGrid: (props: SectionGridProps) => ReactNode;
}) {
  const audienceOf = (layerId: string | undefined) => (layerId && audiences?.layers?.[layerId]) || null;
  return (
    <>
      {sections.map((section) => {
        const count = section.cells.length;
        if (section.kind === "public")
          return (
            <section key="public" className="canvas-section layer-section-public" data-layer-zone={section.zone}>
              <NotedLabel name="Public" note="anyone with the link · " count={count} audience={audienceOf(section.layer?.id)}>
                <button type="button" className="section-share-link" onClick={onShare}>
                  {linkCopied ? "Copied!" : "Copy link"}
                </button>
              </NotedLabel>
              {renderGrid({ section })}
            </section>
          );
        if (section.kind === "team")
          return (
            <section key="team" className="canvas-section" data-layer-zone={section.zone}>
              {section.labelled ? (
                <div className="section-label layer-label">
                  Team <b className="section-meta">{count}</b>
                  {audiences?.shared ? <LayerWho audience={audiences.shared} /> : null}
                </div>
              ) : null}
              {renderGrid({ section, emptyLabel: "Drag a cell here" })}
            </section>
          );
        if (section.kind === "custom")
          return (
            <section key={section.zone} className="canvas-section" data-layer-zone={section.zone}>
              <LayerHeader
                sceneId={sceneId}
                slug={section.layer.slug}
                name={section.layer.name}
                count={count}
                audience={audienceOf(section.layer.id)}
                editable={!!audiences?.can_edit && section.layer.kind === "custom"}
                onChanged={onLayersChanged}
                onDeleted={onLayerDeleted}
              />
              {renderGrid({ section, emptyLabel: "Drag a cell here" })}
            </section>
          );
        return (
          <section key="mine" className="canvas-section layer-section-mine" data-layer-zone={section.zone}>
            <NotedLabel name="Private" note="only you · " count={count} audience={audienceOf(section.layer?.id)} />
            {renderGrid({ section })}
          </section>
        );
      })}
    </>
  );
}

export function PublishDialog({ count, onClose, onJustCopy, onPublish }: { count: number; onClose: () => void; onJustCopy: () => void; onPublish: () => void }) {
  return (
    <>
      <div className="sheet-backdrop open" onClick={onClose} />
      <div className="publish-dialog" role="dialog" aria-modal="true" aria-label="Publish to link">
        <h2>Publish to link</h2>
        <p>
          Move <b>{count}</b> item{count === 1 ? "" : "s"} into the <b>Public</b> section. The link shows exactly what Public holds — move anything back down
          anytime, or disable the link in scene settings.
        </p>
        <div className="publish-dialog-actions">
          <button type="button" onClick={onJustCopy}>
            Just copy link
          </button>
          <button type="button" className="primary" onClick={onPublish}>
            Publish &amp; copy link
          </button>
        </div>
      </div>
    </>
  );
}
