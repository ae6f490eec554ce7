export type PendingUpload = { id: string; name: string; size: number; progress: number; error?: string };

function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export function PendingUploads({ pending, onDismiss }: { pending: PendingUpload[]; onDismiss: (id: string) => void }) {
  if (pending.length === 0) return null;
  return (
    <ul className="pending-uploads">
      {pending.map((upload) => (
        <li key={upload.id} className={upload.error ? "pending-upload failed" : "pending-upload"}>
          <span className="pending-upload-name">{upload.name}</span>
          <span className="pending-upload-size">{sizeText(upload.size)}</span>
          {upload.error ? (
            <>
              <span className="pending-upload-error">{upload.error}</span>
              <button type="button" aria-label="Dismiss" onClick={() => onDismiss(upload.id)}>
                ×
              </button>
            </>
          ) : (
            <>
              <span className="pending-upload-percent">{Math.round(upload.progress * 100)}%</span>
              <span className="pending-upload-bar">
                <span style={{ width: `${Math.round(upload.progress * 100)}%` }} />
              </span>
            </>
          )}
        </li>
      ))}
    </ul>
  );
}
