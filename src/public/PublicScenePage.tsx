// Placeholder for the public page of a shared scene (server-rendered data in `__TOVREL_PUBLIC__`).
export function PublicScenePage(_props: { data: unknown }) {
  return (
    <main className="container">
      <h1>Public scene</h1>
      <p className="muted">Public scene page (not built yet).</p>
    </main>
  );
}
