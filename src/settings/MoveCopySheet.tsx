import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { scenesApi } from "../lib/api/scenes";
import type { Scene } from "../lib/types";
import { SceneIcon } from "../icons/Icon";
import { CardFooter, SheetCard } from "../ui/SheetCard";
import {
  ACCOUNT_POLICIES,
  filterPlaces,
  holdsScenes,
  levelsInside,
  movePlaces,
  placesInWorld,
  type AccountPolicy,
  type Place,
  type WorldScenesState,
} from "./movePlaces";

type Person = { id?: string; name?: string; email?: string };

/** Each world's scenes, read at most once at a time; forgotten when `active` ends. */
export function useWorldScenes(active: boolean) {
  const [states, setStates] = useState<ReadonlyMap<string, WorldScenesState>>(new Map());
  const inFlight = useRef(new Set<string>());
  const generation = useRef(0);

  useEffect(() => {
    if (active) return;
    generation.current += 1;
    inFlight.current.clear();
    setStates(new Map());
  }, [active]);

  const set = (worldId: string, state: WorldScenesState | null) =>
    setStates((current) => {
      const next = new Map(current);
      if (state) next.set(worldId, state);
      else next.delete(worldId);
      return next;
    });

  const read = useCallback((worldId: string) => {
    if (inFlight.current.has(worldId)) return;
    inFlight.current.add(worldId);
    const ticket = generation.current;
    set(worldId, { status: "loading" });
    scenesApi.children(worldId).then(
      (scenes) => {
        if (ticket !== generation.current) return;
        inFlight.current.delete(worldId);
        set(worldId, { status: "ready", scenes: Array.isArray(scenes) ? scenes : [] });
      },
      () => {
        if (ticket !== generation.current) return;
        inFlight.current.delete(worldId);
        set(worldId, { status: "error" });
      },
    );
  }, []);

  return { states, read, loading: [...states.values()].some((s) => s.status === "loading") };
}

export function MoveCopySheet({
  scene,
  mode,
  world,
  worldScenes,
  worlds,
  onClose,
  onNest,
  onDone,
}: {
  scene: Scene | null;
  mode: "move" | "copy";
  world: Scene | null;
  worldScenes: Scene[] | null;
  worlds: Scene[] | null;
  onClose: () => void;
  onNest: (scene: Scene, parentId: string) => void;
  onDone: (sceneId: string, targetWorld: Scene) => void;
}) {
  const [forId, setForId] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [choice, setChoice] = useState<string | null>(null);
  const [policy, setPolicy] = useState<AccountPolicy>("copy");
  const [losers, setLosers] = useState<Person[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [unfolded, setUnfolded] = useState<ReadonlySet<string>>(new Set());
  const { states, read, loading } = useWorldScenes(scene !== null);
  const loseRef = useRef<HTMLDivElement>(null);

  const sceneId = scene?.id ?? null;
  if (sceneId !== forId) {
    setForId(sceneId);
    setQuery("");
    setChoice(null);
    setPolicy("copy");
    setLosers(null);
    setError(null);
    setUnfolded(new Set());
  }

  const scenes = useMemo(() => worldScenes ?? [], [worldScenes]);
  const otherWorlds = useMemo(() => (worlds ?? []).filter((w) => w.id !== world?.id && !w.is_archived), [worlds, world]);
  const searching = query.trim() !== "";

  useEffect(() => {
    if (!scene || mode !== "move" || !searching) return;
    for (const w of otherWorlds) if (!states.has(w.id)) read(w.id);
  }, [scene, mode, searching, otherWorlds, states, read]);

  useEffect(() => {
    if (losers) loseRef.current?.scrollIntoView?.({ block: "nearest" });
  }, [losers]);

  const { here, elsewhere } = useMemo(() => {
    if (!scene) return { here: [] as Place[], elsewhere: [] as Place[] };
    const levels = levelsInside(scenes, scene.id);
    const holds = holdsScenes(scenes, scene.id);
    const inWorld = mode === "move" && world ? placesInWorld(scene, world, scenes, 0, levels, false) : [];
    const others = movePlaces({ scene, mode, world, worlds: worlds ?? [], holds, levels, open: unfolded, searching, loaded: states });
    return { here: filterPlaces(inWorld, query), elsewhere: filterPlaces(others, query) };
  }, [scene, scenes, mode, world, worlds, unfolded, searching, states, query]);

  const chosen = [...here, ...elsewhere].find((p) => p.key === choice && !p.blocked && !p.note) ?? null;
  const toOtherWorld = chosen !== null && chosen.worldId !== world?.id;

  const go = async (grantAccess: boolean) => {
    if (!scene || !chosen || busy) return;
    if (mode === "move" && !toOtherWorld) {
      onNest(scene, chosen.parentId);
      onClose();
      return;
    }
    const target = (worlds ?? []).find((w) => w.id === chosen.worldId);
    if (!target) return;
    setBusy(true);
    setError(null);
    try {
      if (mode === "copy") {
        const copy = await scenesApi.copy(scene.id, target.id);
        onDone(copy.id, target);
      } else {
        const answer = await scenesApi.move(scene.id, { targetWorldId: chosen.parentId, accountAssetPolicy: policy, grantAccess });
        if ("wouldLoseAccess" in answer && Array.isArray(answer.wouldLoseAccess)) setLosers(answer.wouldLoseAccess as Person[]);
        else {
          const id = (answer as { id?: unknown }).id;
          onDone(typeof id === "string" ? id : scene.id, target);
        }
      }
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const pick = (place: Place) => {
    if (place.blocked || place.note) return;
    setChoice(place.key);
    setLosers(null);
    setError(null);
  };

  const row = (place: Place) => {
    if (place.note)
      return (
        <li key={place.key} className="move-place note" style={{ paddingLeft: 8 + place.depth * 18 }}>
          {place.note === "loading" ? (
            <span className="settings-muted">Loading its scenes…</span>
          ) : (
            <>
              <span className="settings-muted">Couldn't load its scenes.</span>
              <button type="button" className="settings-button" onClick={() => read(place.worldId)}>
                Try again
              </button>
            </>
          )}
        </li>
      );
    const line = [searching ? place.path : "", place.blocked ?? ""].filter(Boolean).join(" · ");
    return (
      <li key={place.key} className={place.key === chosen?.key ? "move-place chosen" : "move-place"} style={{ paddingLeft: 8 + place.depth * 18 }}>
        {place.folds !== undefined ? (
          <button
            type="button"
            className={place.folds ? "move-fold open" : "move-fold"}
            aria-label={place.folds ? `Fold ${place.name}` : `Show the scenes in ${place.name}`}
            onClick={() => {
              const next = new Set(unfolded);
              if (place.folds) next.delete(place.worldId);
              else {
                next.add(place.worldId);
                if (!states.has(place.worldId)) read(place.worldId);
              }
              setUnfolded(next);
            }}
          >
            ›
          </button>
        ) : null}
        <button type="button" className="move-place-pick" disabled={!!place.blocked} aria-pressed={place.key === chosen?.key} onClick={() => pick(place)}>
          <SceneIcon name={place.icon || "cube"} size={16} />
          <span className="move-place-text">
            <span>{place.name}</span>
            {line ? <span className="move-place-line">{line}</span> : null}
          </span>
          {place.key === chosen?.key ? <span aria-hidden="true">✓</span> : null}
        </button>
      </li>
    );
  };

  const verb = mode === "move" ? "Move" : "Copy";
  const targetWorld = chosen ? (worlds ?? []).find((w) => w.id === chosen.worldId) : undefined;
  let emptyText = "You are in no other world";
  if (searching) emptyText = loading ? "Looking in your other worlds…" : "Nothing by that name";

  return (
    <SheetCard
      item={scene}
      title={(item) => `${verb} ${item.name}`}
      size="list"
      className="move-sheet"
      onClose={() => {
        if (!busy) onClose();
      }}
    >
      {() => (
        <div className="move-body">
          <input
            className="move-search"
            autoFocus
            aria-label="Search places"
            placeholder={mode === "move" ? "Search scenes and worlds" : "Search worlds"}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
          {here.length ? (
            <section aria-label={`In ${world?.name || "this world"}`}>
              <h3 className="settings-label move-group-label">In {world?.name || "this world"}</h3>
              <ul className="move-places">{here.map(row)}</ul>
            </section>
          ) : null}
          <section aria-label={mode === "move" ? "Other worlds" : "To world"}>
            <h3 className="settings-label move-group-label">{mode === "move" ? "Other worlds" : "To world"}</h3>
            {elsewhere.length ? <ul className="move-places">{elsewhere.map(row)}</ul> : <p className="settings-muted">{emptyText}</p>}
          </section>
          {mode === "move" && toOtherWorld ? (
            <fieldset className="move-policies">
              <legend className="settings-label">Accounts in this scene</legend>
              {ACCOUNT_POLICIES.map((p) => (
                <label key={p.value} className="move-policy">
                  <input type="radio" name="account-policy" value={p.value} checked={policy === p.value} onChange={() => setPolicy(p.value)} />
                  <span>
                    <span>{p.title}</span>
                    <span className="settings-muted"> {p.line}</span>
                  </span>
                </label>
              ))}
            </fieldset>
          ) : null}
          {losers && targetWorld ? (
            <div ref={loseRef} className="move-lose" role="region" aria-label="Would lose access">
              <h3 className="settings-label">Would lose access</h3>
              <ul>
                {losers.map((p, index) => (
                  <li key={p.id ?? index}>
                    {p.name} <span className="move-person-email">{p.email}</span>
                  </li>
                ))}
              </ul>
              <button type="button" className="settings-button primary" disabled={busy} onClick={() => void go(true)}>
                Move and add them to {targetWorld.name}
              </button>
              <p className="settings-muted">
                They work in this scene but are not members of {targetWorld.name}. Moving without them takes it away.
              </p>
            </div>
          ) : null}
          {error ? (
            <p className="settings-error" role="alert">
              {error}
            </p>
          ) : null}
          <CardFooter>
            <button type="button" className="settings-button primary card-primary" disabled={busy || !chosen || losers !== null} onClick={() => void go(false)}>
              {busy ? `${mode === "move" ? "Moving" : "Copying"}…` : chosen ? `${verb} to ${chosen.name}` : "Pick where it goes"}
            </button>
          </CardFooter>
        </div>
      )}
    </SheetCard>
  );
}

// The first half of the client names this sheet `MoveSceneSheet`.
export { MoveCopySheet as MoveSceneSheet };
