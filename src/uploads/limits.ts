// Upload limits and how their sizes read in messages.

const KIB = 1024;
const MIB = 1024 * KIB;
const GIB = 1024 * MIB;

export const MAX_FILE_BYTES = GIB;
/** Files up to this size are hashed, so the service can skip bytes it already holds. */
export const MAX_HASHED_BYTES = 64 * MIB;
export const MAX_FOLDER_FILES = 5000;
export const MAX_FOLDER_BYTES = 4 * GIB - 64 * MIB;
export const MAX_ARCHIVE_BYTES = GIB;

/** A size in words: GB with one decimal from 1 GiB, whole MB from 1 MiB, else whole KB. */
export function formatUploadSize(bytes: number): string {
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(1)} GB`;
  if (bytes >= MIB) return `${Math.round(bytes / MIB)} MB`;
  return `${Math.round(bytes / KIB)} KB`;
}

/** Folder sizes always read in GB. */
export const folderSizeWords = (bytes: number): string => `${(bytes / GIB).toFixed(1)} GB`;

/** The archive limit: GB from 1 GiB up, else whole MB. */
export const archiveLimitWords = (bytes: number): string =>
  bytes >= GIB ? `${(bytes / GIB).toFixed(1)} GB` : `${Math.round(bytes / MIB)} MB`;
