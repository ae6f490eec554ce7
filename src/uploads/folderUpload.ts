// A whole folder into a scene: checked, packed here into one archive, sent like a file and
// unpacked by the service.
import { type UploadTarget } from "./fileUpload";
import { tooManyFiles, type FolderListing } from "./folders";
import { folderSizeWords, MAX_ARCHIVE_BYTES, MAX_FOLDER_BYTES, MAX_FOLDER_FILES } from "./limits";
import { putWithProgress } from "./putWithProgress";
import { postToService } from "./serviceRequest";
import { UploadTracker } from "./tracker";
import { zipFolder } from "./zipFolder";

export type FolderStage = "zipping" | "uploading" | "unpacking";
export type FolderUploadOptions = {
  onProgress?: (progress: { stage: FolderStage; fraction?: number }) => void;
  signal?: AbortSignal;
};
export type FolderUploadResult = {
  url: string;
  name: string;
  size: number;
  count: number;
  assetId: string;
  created: unknown;
  skipped: string[];
};

type Incoming = { upload_url: string; incoming: string };
type Unpacked = { url: string; name: string; bytes: number; count: number; asset_id: string; created: unknown; skipped?: string[] };

function checkListing(listing: FolderListing): void {
  if (listing.files.length === 0) throw new Error(`${listing.name} has no files to add`);
  if (listing.files.length > MAX_FOLDER_FILES) throw new Error(tooManyFiles(listing.name));
  if (listing.size > MAX_FOLDER_BYTES)
    throw new Error(
      `${listing.name} holds ${folderSizeWords(listing.size)}; a folder takes up to ${folderSizeWords(MAX_FOLDER_BYTES)}`,
    );
}

export async function runFolderUpload(
  listing: FolderListing,
  target: UploadTarget & { sceneId: string },
  options: FolderUploadOptions = {},
): Promise<FolderUploadResult> {
  const { onProgress, signal } = options;
  checkListing(listing);
  const archive = await zipFolder(
    listing.files.map(({ path, file }) => ({ path: `folder/${path}`, file })),
    { maxBytes: MAX_ARCHIVE_BYTES, signal, onProgress: (fraction) => onProgress?.({ stage: "zipping", fraction }) },
  );
  const file = new File([archive], `${listing.name}.zip`, { type: "application/zip" });
  const tracker = new UploadTracker(file, target);
  const scenePath = `/api/scenes/${encodeURIComponent(target.sceneId)}`;
  try {
    const incoming = await tracker.step("presign", () =>
      postToService<Incoming>(target, `${scenePath}/folders/incoming`, { size: file.size }, "Could not start the folder upload"),
    );
    const progress = tracker.watch((fraction) => onProgress?.({ stage: "uploading", fraction }));
    await tracker.step("put", () => putWithProgress(incoming.upload_url, file, progress, signal));
    onProgress?.({ stage: "unpacking" });
    const body: Record<string, unknown> = { name: listing.name, incoming: incoming.incoming };
    if (target.private) body.private = true;
    const unpacked = await tracker.step("unpack", () =>
      postToService<Unpacked>(target, `${scenePath}/folders`, body, "Could not add the folder"),
    );
    return {
      url: unpacked.url,
      name: unpacked.name,
      size: unpacked.bytes,
      count: unpacked.count,
      assetId: unpacked.asset_id,
      created: unpacked.created,
      skipped: [...listing.skipped, ...(unpacked.skipped ?? [])],
    };
  } catch (error) {
    if (!signal?.aborted) tracker.report("error", error);
    throw error;
  }
}
