// Cells reach uploads through their own area; the earlier name of the file upload stays for callers.
export { runFileUpload as uploadFile, runFolderUpload, type UploadResult, type UploadTarget } from "../uploads";
