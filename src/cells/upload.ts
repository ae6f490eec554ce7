// Placeholder: the upload flow (presign, byte transfer with progress, file cells) is built with
// the uploads area. Until then every upload fails plainly instead of pretending to store a file.

export type UploadTarget = { baseUrl: string; authToken: string | null; sceneId?: string | null };
export type UploadResult = { url: string; name: string; size: number; assetId?: string };

export function uploadFile(
  _file: File,
  _target: UploadTarget,
  _onProgress?: (fraction: number) => void,
): Promise<UploadResult> {
  return Promise.reject(new Error("File uploads are not available in this build yet"));
}

export type FolderUploadTarget = UploadTarget & { private?: boolean };
export type FolderUploadOptions = { onProgress?: (fraction: number) => void; signal?: AbortSignal };

export function uploadFolder(
  _folder: FileSystemDirectoryEntry | File[],
  _target: FolderUploadTarget,
  _options: FolderUploadOptions = {},
): Promise<unknown> {
  return Promise.reject(new Error("Folder uploads are not available in this build yet"));
}
