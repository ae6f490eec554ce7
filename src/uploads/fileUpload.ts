// One file into the service's storage: ask for an address, send the bytes, and, in a scene, add a
// file cell for it.
import { formatUploadSize, MAX_FILE_BYTES, MAX_HASHED_BYTES } from "./limits";
import { putWithProgress } from "./putWithProgress";
import { postToService, type ServiceTarget } from "./serviceRequest";
import { UploadTracker } from "./tracker";

export type UploadTarget = ServiceTarget & { sceneId?: string | null; private?: boolean };
export type UploadResult = { url: string; name: string; size: number; assetId?: string };

type PresignAnswer = { fileUrl: string; uploadUrl?: string };

export function checkUploadSize(file: File): void {
  if (file.size > MAX_FILE_BYTES)
    throw new Error(`${file.name} is ${formatUploadSize(file.size)} — over the ${formatUploadSize(MAX_FILE_BYTES)} limit`);
}

async function sha256Hex(file: Blob): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new Uint8Array(await file.arrayBuffer()));
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** The presign body: a hash only for files small enough to hold whole in memory. */
export async function presignBody(file: File): Promise<Record<string, unknown>> {
  const body: Record<string, unknown> = {
    filename: file.name,
    contentType: file.type || "application/octet-stream",
    sizeBytes: file.size,
  };
  if (file.size <= MAX_HASHED_BYTES) body.hash = await sha256Hex(file);
  return body;
}

export async function runFileUpload(
  file: File,
  target: UploadTarget,
  onProgress?: (fraction: number) => void,
): Promise<UploadResult> {
  const tracker = new UploadTracker(file, target);
  let fileUrl: string;
  try {
    await tracker.step("limit", () => checkUploadSize(file));
    const presign = await tracker.step("presign", async () =>
      postToService<PresignAnswer>(target, "/api/uploads/presign", await presignBody(file), "Could not start upload"),
    );
    fileUrl = presign.fileUrl;
    const progress = tracker.watch(onProgress);
    if (presign.uploadUrl) {
      const uploadUrl = presign.uploadUrl;
      await tracker.step("put", () => putWithProgress(uploadUrl, file, progress));
    } else progress(1);
  } catch (error) {
    tracker.report("error", error);
    throw error;
  }

  const result: UploadResult = { url: fileUrl, name: file.name, size: file.size };
  if (!target.sceneId) return result;
  try {
    const cell = await tracker.step("asset", () =>
      postToService<{ id: string }>(
        target,
        `/api/scenes/${encodeURIComponent(target.sceneId!)}/assets`,
        {
          name: file.name,
          description: "",
          externalId: "",
          type: "tovrel/file",
          metadata: {
            url: fileUrl,
            mime_type: file.type || "application/octet-stream",
            filename: file.name,
            size_bytes: file.size,
          },
        },
        "Could not add file to scene",
      ),
    );
    return { ...result, assetId: cell.id };
  } catch (error) {
    // The bytes are stored; a missing cell should not make the person send them again.
    console.warn("[upload] file stored but asset creation failed:", error);
    tracker.report("warn", error);
    return result;
  }
}
