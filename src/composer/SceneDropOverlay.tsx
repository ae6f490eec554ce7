export function SceneDropOverlay({ label = "Drop to add to this scene" }: { label?: string }) {
  return (
    <div className="file-drop-overlay scene-drop-overlay" aria-hidden="true">
      <span>{label}</span>
    </div>
  );
}
