// The cell menu's two downloads: the service makes the file, the browser saves it.

import type { Cell } from "../lib/types";
import { serviceFetch } from "../lib/server";

export type DownloadSettings = { serverBaseUrl: string; authToken?: string | null };
export type DownloadKind = "csv" | "xlsx" | "pdf";

/** How long a saved file's object address lives: long enough for any browser to start the save. */
export const OBJECT_URL_LIFETIME_MS = 60_000;

function localDay(now: Date): string {
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** "{name} {YYYY-MM-DD}.{kind}", the name made safe for every file system. */
export function downloadFileName(name: string | null | undefined, kind: DownloadKind, now: Date = new Date()): string {
  const safe = (name ?? "")
    .replace(/[\\/:*?"<>|]+/g, " ")
    .replace(/\s+/g, " ")
    .trim();
  return `${safe || "Cell"} ${localDay(now)}.${kind}`;
}

async function failureText(response: Response): Promise<string> {
  try {
    const body: unknown = await response.json();
    if (typeof body === "object" && body !== null && typeof (body as { error?: unknown }).error === "string") {
      return (body as { error: string }).error;
    }
  } catch {
    // not JSON: the status says it
  }
  return `The server answered ${response.status}`;
}

export function saveBlob(blob: Blob, fileName: string): void {
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), OBJECT_URL_LIFETIME_MS);
}

async function download(settings: DownloadSettings, cell: Cell, path: "export" | "pdf"): Promise<void> {
  const headers: Record<string, string> = settings.authToken ? { Authorization: `Bearer ${settings.authToken}` } : {};
  const response = await serviceFetch(`${settings.serverBaseUrl}/api/views/${encodeURIComponent(cell.id)}/${path}`, { headers });
  if (!response.ok) throw new Error(await failureText(response));
  const kind: DownloadKind =
    path === "pdf" ? "pdf" : (response.headers.get("Content-Type") ?? "").toLowerCase().startsWith("text/csv") ? "csv" : "xlsx";
  saveBlob(await response.blob(), downloadFileName(cell.name, kind));
}

export function downloadSpreadsheet(settings: DownloadSettings, cell: Cell): Promise<void> {
  return download(settings, cell, "export");
}

export function downloadPdf(settings: DownloadSettings, cell: Cell): Promise<void> {
  return download(settings, cell, "pdf");
}
