// Uploads to the signed-in service: the upload machinery with the service's address and session.
import { getServerBase, getSessionToken } from "../lib/server";
import { runFileUpload } from "./fileUpload";
import type { FolderListing } from "./folders";
import { runFolderUpload, type FolderUploadOptions } from "./folderUpload";

export const uploadsApi = {
  async upload(file: File, onProgress?: (fraction: number) => void) {
    const { url, name, size } = await runFileUpload(
      file,
      { baseUrl: getServerBase(), authToken: getSessionToken(), sceneId: null },
      onProgress,
    );
    return { url, name, size };
  },
  uploadFolder: (listing: FolderListing, sceneId: string, options: FolderUploadOptions & { isPrivate?: boolean } = {}) =>
    runFolderUpload(
      listing,
      { baseUrl: getServerBase(), authToken: getSessionToken(), sceneId, private: options.isPrivate },
      { onProgress: options.onProgress, signal: options.signal },
    ),
};
