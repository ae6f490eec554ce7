// Folders as a drop, a paste or a directory picker hands them over, read into a listing of files
// with their relative paths, without the clutter that systems and tools leave in folders.
import { MAX_FOLDER_FILES } from "./limits";
import { isSafeRelativePath } from "./paths";

export type FolderFile = { path: string; file: File };
export type FolderListing = { name: string; files: FolderFile[]; size: number; skipped: string[] };
export type FolderSource = { name: string; read(): Promise<FolderListing> };

const JUNK = new Set([".DS_Store", "Thumbs.db", "__MACOSX"]);
/** Folders of tools whose contents nobody means to share; their path is reported instead. */
const NOT_ENTERED = new Set([".git", "node_modules"]);

const isJunk = (name: string): boolean => JUNK.has(name) || name.startsWith("._");

export const tooManyFiles = (name: string): string =>
  `${name} has over ${MAX_FOLDER_FILES} files; a folder takes up to ${MAX_FOLDER_FILES}`;

/**
 * The listing rule: junk and the insides of tool folders are left out (each such folder noted
 * once), as are paths that could not unpack where they say; the rest is sorted by path.
 */
export function listFolder(name: string, collected: FolderFile[]): FolderListing {
  const skipped: string[] = [];
  const note = (path: string) => {
    if (!skipped.includes(path)) skipped.push(path);
  };
  const files: FolderFile[] = [];
  for (const entry of collected) {
    const segments = entry.path.split("/");
    if (segments.some(isJunk)) continue;
    const toolFolder = segments.slice(0, -1).findIndex((segment) => NOT_ENTERED.has(segment));
    if (toolFolder >= 0) {
      note(`${segments.slice(0, toolFolder + 1).join("/")}/`);
      continue;
    }
    if (!isSafeRelativePath(entry.path)) {
      note(entry.path);
      continue;
    }
    files.push(entry);
  }
  files.sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  return { name, files, size: files.reduce((sum, entry) => sum + entry.file.size, 0), skipped };
}

const readBatch = (reader: FileSystemDirectoryReader): Promise<FileSystemEntry[]> =>
  new Promise((resolve, reject) => reader.readEntries(resolve, reject));

const fileOf = (entry: FileSystemFileEntry): Promise<File> => new Promise((resolve, reject) => entry.file(resolve, reject));

/** Reads a dropped directory to the end, batch after batch. */
export async function walkDirectory(root: FileSystemDirectoryEntry): Promise<FolderListing> {
  const collected: FolderFile[] = [];
  const skipped: string[] = [];
  const walk = async (directory: FileSystemDirectoryEntry, prefix: string): Promise<void> => {
    const reader = directory.createReader();
    for (;;) {
      const batch = await readBatch(reader);
      if (batch.length === 0) return;
      for (const entry of batch) {
        if (isJunk(entry.name)) continue;
        const path = prefix + entry.name;
        if (entry.isDirectory) {
          if (NOT_ENTERED.has(entry.name)) skipped.push(`${path}/`);
          else await walk(entry as FileSystemDirectoryEntry, `${path}/`);
        } else if (entry.isFile) {
          collected.push({ path, file: await fileOf(entry as FileSystemFileEntry) });
          if (collected.length > MAX_FOLDER_FILES) throw new Error(tooManyFiles(root.name));
        }
      }
    }
  };
  await walk(root, "");
  const listing = listFolder(root.name, collected);
  // Paths refused by the listing rule stay reported beside the folders the walk did not enter.
  return { ...listing, skipped: [...skipped, ...listing.skipped] };
}

export function folderFromDrop(transfer: DataTransfer | null | undefined): { files: File[]; folders: FolderSource[] } {
  if (!transfer) return { files: [], folders: [] };
  const items = Array.from(transfer.items ?? []).filter((item) => item.kind === "file");
  const taken = items.map((item) => ({ entry: item.webkitGetAsEntry?.() ?? null, file: item.getAsFile() }));
  if (!taken.some(({ entry }) => entry?.isDirectory)) return { files: Array.from(transfer.files ?? []), folders: [] };
  const files: File[] = [];
  const folders: FolderSource[] = [];
  for (const { entry, file } of taken) {
    if (entry?.isDirectory) {
      const directory = entry as FileSystemDirectoryEntry;
      folders.push({ name: directory.name, read: () => walkDirectory(directory) });
    } else if (file) files.push(file);
  }
  return { files, folders };
}

export function folderFromPicker(list: FileList | File[] | null | undefined): FolderSource | null {
  const files = Array.from(list ?? []);
  if (files.length === 0) return null;
  const relative = (file: File) => file.webkitRelativePath || "";
  const name = relative(files[0]).split("/")[0] || "folder";
  const collected = files.map((file) => {
    const path = relative(file);
    const cut = path.indexOf("/");
    return { path: cut >= 0 ? path.slice(cut + 1) : file.name, file };
  });
  const listing = listFolder(name, collected);
  return { name, read: () => Promise.resolve(listing) };
}
