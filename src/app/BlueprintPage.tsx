// Placeholder for the blueprint page, which copies an example scene for a new user.
export function BlueprintPage({ id }: { id: string; userId: string }) {
  return (
    <main className="container">
      <h1>Making this scene yours.</h1>
      <p className="muted">Blueprint page for “{id}” (not built yet).</p>
    </main>
  );
}
