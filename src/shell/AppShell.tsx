import { useEffect, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { useRootsStore } from "../lib/rootsStore";
import type { User } from "../lib/types";
import { slugMatches, usePathSlugs } from "../lib/urlState";
import { InterimWorldView, SlugLink } from "../scene/InterimSceneView";

// Addresses without a world: "/home", and "/index.html", where the desktop host's window starts.
const NO_WORLD_SEGMENTS = new Set(["home", "index.html"]);

// Interim workspace until the app shell (sidebar, scene tree, scene page) is built: it shows who
// is signed in and their worlds from the roots store, the world and scene the address names, and
// offers sign-out.
export function AppShell({ user, onSignOut }: { user: User; onSignOut: () => void }) {
  const { roots, refresh } = useRootsStore();
  const [error, setError] = useState<string | null>(null);
  const { worldSlug, sceneSlug } = usePathSlugs();

  useEffect(() => {
    refresh({ force: true }).then(
      () => setError(null),
      (failure: unknown) => setError(errorText(failure)),
    );
  }, [refresh]);

  const wantsWorld = worldSlug !== null && !NO_WORLD_SEGMENTS.has(worldSlug);
  const world = wantsWorld && roots !== null ? (roots.find((root) => slugMatches(root, worldSlug)) ?? null) : null;

  return (
    <main className="app-shell container">
      <h1>{user.name || user.email}</h1>
      {user.name && user.email ? <p className="muted">{user.email}</p> : null}
      {error ? <p className="error pad">{error}</p> : null}
      {roots === null && !error ? <p className="muted">Loading worlds…</p> : null}
      {roots !== null ? (
        <ul aria-label="Worlds">
          {roots.map((root) => (
            <li key={root.id}>
              <SlugLink worldSlug={root.slug}>{root.name}</SlugLink>
            </li>
          ))}
        </ul>
      ) : null}
      {wantsWorld && roots !== null && !world ? <p className="muted">No world at this address.</p> : null}
      {world ? <InterimWorldView key={world.id} world={world} sceneSlug={sceneSlug} /> : null}
      <button type="button" className="link" onClick={onSignOut}>
        Sign out
      </button>
    </main>
  );
}
