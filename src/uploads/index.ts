export { CANCELLED } from "./cancel";
export { crc32 } from "./crc32";
export { checkUploadSize, presignBody, runFileUpload, type UploadResult, type UploadTarget } from "./fileUpload";
export {
  folderFromDrop,
  folderFromPicker,
  listFolder,
  walkDirectory,
  type FolderFile,
  type FolderListing,
  type FolderSource,
} from "./folders";
export { runFolderUpload, type FolderStage, type FolderUploadOptions, type FolderUploadResult } from "./folderUpload";
export { formatUploadSize, MAX_ARCHIVE_BYTES, MAX_FILE_BYTES, MAX_FOLDER_BYTES, MAX_FOLDER_FILES, MAX_HASHED_BYTES } from "./limits";
export { putWithProgress } from "./putWithProgress";
export { UploadTracker } from "./tracker";
export { uploadsApi } from "./uploadsApi";
export { canDeflate, dosDateTime, shouldDeflate, zipFolder, type ZipEntry, type ZipOptions } from "./zipFolder";
