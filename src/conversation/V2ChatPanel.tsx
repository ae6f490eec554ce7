// Placeholder for the standalone conversation page of one scene.
export function V2ChatPanel({ scene }: { scene: string; initialMessage?: string; programMode?: string }) {
  return (
    <section className="container">
      <h1>Conversation</h1>
      <p className="muted">Conversation page for scene {scene} (not built yet).</p>
    </section>
  );
}
