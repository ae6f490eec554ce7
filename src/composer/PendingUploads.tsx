import { formatUploadSize } from "../uploads";
import { ControlGlyph } from "../icons/controlIcons";

export type PendingUpload = { id: string; name: string; size: number; progress: number; error?: string };

export function PendingUploads({ pending, onDismiss }: { pending: readonly PendingUpload[]; onDismiss: (id: string) => void }) {
  if (pending.length === 0) return null;
  return (
    <ul className="pending-uploads" aria-label="Uploads">
      {pending.map((upload) => {
        const percent = Math.round(upload.progress * 100);
        return (
          <li key={upload.id} className={upload.error ? "pending-upload failed" : "pending-upload"}>
            <span className="pending-upload-name" title={upload.name}>
              {upload.name}
            </span>
            <span className="pending-upload-size">{formatUploadSize(upload.size)}</span>
            {upload.error ? (
              <>
                <span className="pending-upload-error">{upload.error}</span>
                <button type="button" aria-label="Dismiss" title="Dismiss" onClick={() => onDismiss(upload.id)}>
                  <ControlGlyph name="close" size={12} />
                </button>
              </>
            ) : (
              <>
                <span className="pending-upload-percent">{percent}%</span>
                <span className="pending-upload-bar">
                  <span style={{ width: `${percent}%` }} />
                </span>
              </>
            )}
          </li>
        );
      })}
    </ul>
  );
}
