export function FileDropOverlay({ label }: { label?: string }) {
  return (
    <div className="file-drop-overlay" aria-hidden="true">
      <span>{label ?? "Drop to add to this scene"}</span>
    </div>
  );
}
