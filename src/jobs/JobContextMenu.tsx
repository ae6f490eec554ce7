export type JobContextMenuProps = {
  jobUrl?: string;
  jobId?: string;
  layerId?: string | null;
  authorId?: string | null;
  isDone?: boolean;
  isArchived?: boolean;
  onLayerMoved?: () => void;
  onChanged?: () => void;
  onShowActivity?: () => void;
};

export function JobContextMenu(_props: JobContextMenuProps) {
  return (
    <button type="button" className="job-menu-trigger" aria-label="More" aria-haspopup="menu" aria-expanded={false}>
      ⋯
    </button>
  );
}
