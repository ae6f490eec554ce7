import { useEffect, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { useRootsStore } from "../lib/rootsStore";
import type { User } from "../lib/types";

// Interim workspace until the app shell (sidebar, scene tree, scene page) is built: it shows who
// is signed in and their worlds from the roots store, and offers sign-out.
export function AppShell({ user, onSignOut }: { user: User; onSignOut: () => void }) {
  const { roots, refresh } = useRootsStore();
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    refresh({ force: true }).then(
      () => setError(null),
      (failure: unknown) => setError(errorText(failure)),
    );
  }, [refresh]);

  return (
    <main className="app-shell container">
      <h1>{user.name || user.email}</h1>
      {user.name && user.email ? <p className="muted">{user.email}</p> : null}
      {error ? <p className="error pad">{error}</p> : null}
      {roots === null && !error ? <p className="muted">Loading worlds…</p> : null}
      {roots !== null ? (
        <ul aria-label="Worlds">
          {roots.map((world) => (
            <li key={world.id}>{world.name}</li>
          ))}
        </ul>
      ) : null}
      <button type="button" className="link" onClick={onSignOut}>
        Sign out
      </button>
    </main>
  );
}
