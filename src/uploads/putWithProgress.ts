// Sends bytes to a storage address with XHR, the one request that reports upload progress.
import { refuseInDemo } from "../lib/server";
import { CANCELLED } from "./cancel";

/**
 * The address is a one-time storage address, so it carries no session token; its text never
 * goes into a message or a log, since it grants the write.
 */
export function putWithProgress(
  url: string,
  body: Blob,
  onProgress?: (fraction: number) => void,
  signal?: AbortSignal,
): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(new Error(CANCELLED));
    refuseInDemo();
    // eslint-disable-next-line no-restricted-globals -- upload progress needs XHR; the fence is checked above
    const xhr = new XMLHttpRequest();
    const onAbort = () => xhr.abort();
    const done = () => signal?.removeEventListener("abort", onAbort);
    xhr.open("PUT", url);
    xhr.setRequestHeader("Content-Type", body.type || "application/octet-stream");
    xhr.upload.onprogress = (event) => {
      if (event.lengthComputable && event.total > 0) onProgress?.(event.loaded / event.total);
    };
    xhr.onload = () => {
      done();
      if (xhr.status >= 200 && xhr.status < 300) {
        onProgress?.(1);
        resolve();
      } else reject(new Error(`Upload failed (${xhr.status})`));
    };
    xhr.onerror = () => {
      done();
      reject(new Error("Upload failed — network error"));
    };
    xhr.onabort = () => {
      done();
      reject(new Error(CANCELLED));
    };
    signal?.addEventListener("abort", onAbort);
    xhr.send(body);
  });
}
