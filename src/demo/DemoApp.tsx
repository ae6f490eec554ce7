// Placeholder for the demo client, which needs no session.
export function DemoApp() {
  return (
    <main className="container">
      <h1>Demo</h1>
      <p className="muted">Demo client (not built yet).</p>
    </main>
  );
}
