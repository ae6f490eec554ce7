import { useEffect, useState } from "react";
import { LinkPreview, type LinkPreviewSubject } from "../cells/LinkPreviewCard";
import { scenesApi } from "../lib/api";
import { markdownLine } from "../lib/markdownLine";
import { isPlainRecord } from "../lib/records";
import { readCachedScene } from "../lib/sceneCache";
import { hideSystemCells, previewCells } from "../cells/systemCells";
import type { FullScene } from "../lib/types";
import { chordLabel } from "../ui/keymap";
import { HitGlyph, Highlighted } from "./HitParts";
import type { SearchHit } from "./searchHits";
import { cleanMessageTitle, hitPlace, hitTitle } from "./searchText";

export const PEEK_LIVE_MS = 140;
const PEEK_CACHE_MAX = 24;

// Scenes read for peeks, shared by every open of the sheet: the oldest request goes first, and a
// failed one is forgotten so that the next peek tries again.
const peekRequests = new Map<string, Promise<FullScene>>();

export function peekScene(sceneId: string, load: (id: string) => Promise<FullScene> = scenesApi.full): Promise<FullScene> {
  const known = peekRequests.get(sceneId);
  if (known) return known;
  const request = load(sceneId);
  request.catch(() => {
    if (peekRequests.get(sceneId) === request) peekRequests.delete(sceneId);
  });
  peekRequests.set(sceneId, request);
  while (peekRequests.size > PEEK_CACHE_MAX) peekRequests.delete(peekRequests.keys().next().value as string);
  return request;
}

export function forgetPeekScenes(): void {
  peekRequests.clear();
}

/** The scene a hit previews: its own for a scene, else the one it lives in; none for a world. */
export function peekSceneId(hit: SearchHit): string | null {
  if (!hit.navigate?.sceneSlug) return null;
  if (hit.kind === "scene") return hit.id;
  return hit.held?.sceneId ?? hit.navigate.sceneId ?? null;
}

type Loaded = { id: string; scene: FullScene | null; failed: boolean };

function heldSnapshot(hit: SearchHit, sceneId: string | null): FullScene | null {
  if (!sceneId) return null;
  if (hit.held?.scene && hit.held.sceneId === sceneId) return hit.held.scene;
  const cached = readCachedScene<FullScene>(sceneId);
  return isPlainRecord(cached) && Array.isArray(cached.assets) ? cached : null;
}

/** The hit's scene: held or cached at once, else read once the peek is live. */
function usePeekScene(hit: SearchHit, live: boolean): { scene: FullScene | null; settled: boolean } {
  const sceneId = peekSceneId(hit);
  const held = heldSnapshot(hit, sceneId);
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  useEffect(() => {
    if (!sceneId || held || !live) return;
    let current = true;
    peekScene(sceneId).then(
      (scene) => current && setLoaded({ id: sceneId, scene: isPlainRecord(scene) && Array.isArray(scene.assets) ? scene : null, failed: false }),
      () => current && setLoaded({ id: sceneId, scene: null, failed: true }),
    );
    return () => {
      current = false;
    };
  }, [sceneId, held, live]);
  if (!sceneId) return { scene: null, settled: true };
  if (held) return { scene: held, settled: true };
  if (loaded?.id === sceneId) return { scene: loaded.scene, settled: true };
  return { scene: null, settled: false };
}

function previewSubject(hit: SearchHit, scene: FullScene | null, settled: boolean): LinkPreviewSubject {
  const world = { name: hit.world_name ?? null };
  const headline: LinkPreviewSubject = { kind: "headline", title: hitTitle(hit), world };
  const sceneId = peekSceneId(hit);
  if (!sceneId) return headline;
  if (hit.kind === "asset") {
    const asset = hit.held?.asset ?? scene?.assets.find((cell) => cell.id === hit.id);
    return asset ? { kind: "cell", asset, sceneId, world } : headline;
  }
  if (settled && !scene) return headline;
  const tiles = scene ? previewCells(scene.assets) : [];
  if (settled && tiles.length === 0) return headline;
  const cells = scene ? hideSystemCells(scene.assets).length : 0;
  return { kind: "scene", tiles, sceneId, world, scene: { name: hit.title }, cells };
}

function openWord(hit: SearchHit): string {
  if (hit.match) return "open at match";
  return hit.kind === "asset" ? "open" : "go";
}

function PeekKeys({ place, action, canAsk }: { place: string; action: string; canAsk: boolean }) {
  return (
    <div className="peek-line">
      <span className="peek-place">{place}</span>
      <span className="peek-keys">
        <kbd>{chordLabel("enter")}</kbd> {action}
        {canAsk ? (
          <>
            {" "}
            <kbd>{chordLabel("mod+enter")}</kbd> job
          </>
        ) : null}
      </span>
    </div>
  );
}

export function HitPeek({ hit, query, canAsk }: { hit: SearchHit; query: string; canAsk: boolean }) {
  const [live, setLive] = useState<string | null>(null);
  const key = `${hit.kind}:${hit.id}`;
  useEffect(() => {
    const timer = setTimeout(() => setLive(key), PEEK_LIVE_MS);
    return () => clearTimeout(timer);
  }, [key]);
  const isLive = live === key;
  const { scene, settled } = usePeekScene(hit, isLive && (hit.kind === "scene" || hit.kind === "asset"));

  let body;
  if (hit.kind === "scene" || hit.kind === "asset") {
    const description = hit.kind === "asset" ? (hit.held?.asset?.description ?? scene?.assets.find((c) => c.id === hit.id)?.description) : scene?.description;
    body = (
      <>
        <LinkPreview subject={previewSubject(hit, scene, settled)} tint={hit.tint} live={isLive} />
        <div className="peek-title">
          <Highlighted text={hitTitle(hit)} query={query} />
          {hit.match && typeof hit.match.count === "number" ? <span className="peek-count">{`1 of ${hit.match.count}`}</span> : null}
        </div>
        {hit.match?.snippet ? (
          <p className="peek-snippet">
            <Highlighted text={hit.match.snippet} query={query} />
          </p>
        ) : typeof description === "string" && description ? (
          <p className="peek-snippet">{description}</p>
        ) : null}
      </>
    );
  } else {
    const job = hit.held?.job;
    const running = hit.subtitle === "running";
    body = (
      <div className="peek-card">
        <div className="peek-card-head">
          <HitGlyph kind={hit.kind} icon={hit.icon_name} tint={hit.tint} size={22} />
          <span className="peek-title">{hit.kind === "message" ? hit.subtitle || "Message" : <Highlighted text={hit.title} query={query} />}</span>
        </div>
        {hit.kind === "job" ? (
          <>
            {hit.subtitle ? <span className={running ? "peek-pill running" : "peek-pill"}>{hit.subtitle}</span> : null}
            {job?.last_message || job?.prompt ? <p className="peek-snippet">{markdownLine(job.last_message || job.prompt || "")}</p> : null}
          </>
        ) : (
          <blockquote className="peek-quote">
            <Highlighted text={cleanMessageTitle(hit.title)} query={query} />
          </blockquote>
        )}
      </div>
    );
  }
  return (
    <div className="search-peek" data-peek={key}>
      {body}
      <PeekKeys place={hitPlace(hit)} action={openWord(hit)} canAsk={canAsk} />
    </div>
  );
}

export function NewScenePeek({ text, worldName }: { text: string; worldName?: string | null }) {
  return (
    <div className="search-peek" data-peek="ask">
      <LinkPreview subject={{ kind: "headline", title: text, world: worldName ? { name: worldName } : null }} />
      <div className="peek-title">New scene</div>
      <p className="peek-snippet">Makes this scene and runs the job in it. Only you see it, until you invite someone.</p>
      <div className="peek-line">
        <span className="peek-place">{worldName ? `Recent · ${worldName}` : "Recent"}</span>
        <span className="peek-keys">
          <kbd>{chordLabel("enter")}</kbd> start
        </span>
      </div>
    </div>
  );
}
