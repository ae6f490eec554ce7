import type { Cell } from "../lib/types";
import type { CellSize } from "./cellSize";
import { escapeHtml } from "./markdown";
import { serviceFetch } from "../lib/server";

// An experience is the service's own editor page for a kind of cell. The client fetches it as
// HTML, puts the context in front of its own scripts, and shows it in a sandboxed frame.

export type Experience = {
  id: string;
  onTiles: boolean;
  saving: "draft" | "commit";
  isEmpty(fields: Record<string, unknown>): boolean;
};

const blankContent = (fields: Record<string, unknown>) => typeof fields.content !== "string" || fields.content.trim() === "";
const NOTE: Experience = { id: "tovrel/note", onTiles: false, saving: "draft", isEmpty: blankContent };

export const EXPERIENCES: Record<string, Experience> = {
  "tovrel/todolist": { id: "tovrel/todolist", onTiles: true, saving: "commit", isEmpty: () => false },
  "tovrel/note": NOTE,
  "tovrel/notes": NOTE,
  note: NOTE,
};

export const DRAFT_SAVE_MS = 1_200;
export const DRAFT_COMMIT_MS = 60_000;
export const COMMIT_SAVE_MS = 300;

export type ExperiencePlace = "fullscreen" | "tile";

function isWebViewData(cell: Pick<Cell, "widget_data">): boolean {
  const data = cell.widget_data;
  return data?.type === "web" && typeof data.url === "string" && data.url !== "";
}

export function experienceFor(cell: Pick<Cell, "type" | "widget_data">, place: ExperiencePlace = "fullscreen"): Experience | null {
  const experience = EXPERIENCES[cell.type];
  if (!experience || isWebViewData(cell)) return null;
  return place === "tile" && !experience.onTiles ? null : experience;
}

export function hasExperience(cell: Pick<Cell, "type" | "widget_data">, place: ExperiencePlace = "fullscreen"): boolean {
  return experienceFor(cell, place) !== null;
}

export function isNoteCell(cell: Pick<Cell, "type">): boolean {
  return cell.type === "tovrel/note" || cell.type === "tovrel/notes" || cell.type === "note";
}

/** A to-do list searches nothing; a note's experience searches itself; every other view is searched in the page. */
export function isFindableCell(cell: Pick<Cell, "type" | "widget_data">): boolean {
  return !hasExperience(cell) || isNoteCell(cell);
}

export function fieldsObject(cell: Pick<Cell, "fields">): Record<string, unknown> {
  const fields = cell.fields;
  return fields !== null && typeof fields === "object" && !Array.isArray(fields) ? fields : {};
}

/** The first of the cell's change stamps that is a text. */
export function changeStamp(fields: Record<string, unknown>): string | null {
  for (const key of ["todos_updated_at", "content_updated_at", "updated_at"]) {
    const value = fields[key];
    if (typeof value === "string") return value;
  }
  return null;
}

/** The fields as compared for saving: a stamp that moved on its own is no change. */
export function canonicalFields(fields: Record<string, unknown>): string {
  const rest = { ...fields };
  delete rest.todos_updated_at;
  delete rest.content_updated_at;
  return JSON.stringify(rest);
}

/** A name like "report.pdf" is the file's and keeps it when the note's first line changes. */
export function hasFileExtension(name: string): boolean {
  return /\.[A-Za-z0-9]{1,8}$/.test(name);
}

export type ExperienceMember = { id: string; name: string; avatar_url: string | null };

export type ExperienceContext = {
  asset: { id: string; name: string; type: string; fields: Record<string, unknown> };
  sceneId?: string;
  mode: "edit" | "preview";
  size: CellSize | "fullscreen";
  capabilities: string[];
  platform: "web";
  theme: "light" | "dark";
  members: ExperienceMember[];
  currentUserId?: string;
};

/** The `sub` of a signed three-part token; none for anything else. */
export function tokenSubject(token: string | null | undefined): string | null {
  const payload = token?.split(".")[1];
  if (!payload) return null;
  try {
    const base64 = payload.replace(/-/g, "+").replace(/_/g, "/");
    const json = new TextDecoder().decode(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
    const claims: unknown = JSON.parse(json);
    const sub = (claims as { sub?: unknown } | null)?.sub;
    return typeof sub === "string" ? sub : null;
  } catch {
    return null;
  }
}

export function buildExperienceContext({
  cell,
  sceneId,
  editable,
  size,
  canUpload,
  theme,
  members,
  token,
}: {
  cell: Cell;
  sceneId?: string | null;
  editable: boolean;
  size: CellSize | "fullscreen";
  canUpload: boolean;
  theme?: "light" | "dark";
  members: ExperienceMember[];
  token?: string | null;
}): ExperienceContext {
  const context: ExperienceContext = {
    asset: { id: cell.id, name: cell.name, type: cell.type, fields: fieldsObject(cell) },
    mode: editable ? "edit" : "preview",
    size,
    capabilities: editable ? ["readAsset", "updateAsset", ...(canUpload ? ["uploadFile"] : []), "openUrl"] : ["readAsset", "openUrl"],
    platform: "web",
    theme: theme ?? "dark",
    members,
  };
  if (sceneId) context.sceneId = sceneId;
  const subject = tokenSubject(token);
  if (subject) context.currentUserId = subject;
  return context;
}

export type ChromeInset = { top?: number; bottom?: number };

/** The page with the context placed right after its first head tag (or in front of everything). */
export function buildExperienceDocument(
  page: string,
  context: ExperienceContext,
  pageUrl: string,
  chromeInset: ChromeInset = {},
): string {
  // "<" never appears in the JSON, so no field can close the script early.
  const json = JSON.stringify(context).replace(/</g, "\\u003c");
  const directory = new URL(".", pageUrl).href;
  const baseHref = escapeHtml(directory).replace(/&#039;/g, "'");
  let chrome = "";
  if (context.size === "fullscreen") {
    const top = chromeInset.top ?? 52;
    const bottom = chromeInset.bottom ?? 0;
    chrome =
      `<style data-tovrel-host-chrome>body[data-platform="web"][data-size="fullscreen"]{` +
      `--top-inset:${top}px;--note-top-inset:${Math.max(top, 24)}px;--note-bottom-inset:${Math.max(bottom, 48)}px}</style>`;
  }
  const script =
    `<script>window.__TOVREL_EXPERIENCE_CONTEXT=${json};(function(c){var g=window.__CELL__||(window.__CELL__={});` +
    `g.id=c.asset.id;g.name=c.asset.name;g.fields=c.asset.fields;g.members=c.members||[];})(window.__TOVREL_EXPERIENCE_CONTEXT);` +
    `window.__TOVREL_WEB=true;</script>`;
  const injected = `<base href="${baseHref}">${chrome}${script}`;
  const head = /<head(\s[^>]*)?>/i.exec(page);
  if (!head) return injected + page;
  const at = head.index + head[0].length;
  return page.slice(0, at) + injected + page.slice(at);
}

export function experiencePageUrl(baseUrl: string, experienceId: string): string {
  return new URL(`/api/asset-experiences/${experienceId}/index.html`, baseUrl).href;
}

const pages = new Map<string, Promise<string>>();

/** One request per base address and experience for the page's lifetime; a failure is tried again. */
export function fetchExperiencePage(baseUrl: string, experienceId: string, token: string | null | undefined): Promise<string> {
  const key = `${baseUrl}\n${experienceId}`;
  let page = pages.get(key);
  if (!page) {
    page = serviceFetch(experiencePageUrl(baseUrl, experienceId), {
      credentials: "include",
      headers: token ? { Authorization: `Bearer ${token}` } : {},
    }).then((answer) => {
      if (!answer.ok) throw new Error(`Asset experience failed (${answer.status})`);
      return answer.text();
    });
    pages.set(key, page);
    page.catch(() => pages.delete(key));
  }
  return page;
}

export async function fetchExperienceMembers(baseUrl: string, sceneId: string, token: string | null | undefined): Promise<ExperienceMember[]> {
  try {
    const answer = await serviceFetch(`${baseUrl}/api/scenes/${encodeURIComponent(sceneId)}/members?inherited=1`, {
      headers: token ? { Authorization: `Bearer ${token}` } : {},
    });
    if (!answer.ok) return [];
    const list: unknown = await answer.json();
    if (!Array.isArray(list)) return [];
    return list.flatMap((entry: Record<string, unknown>) => {
      if (typeof entry?.user_id !== "string" || !entry.user_id) return [];
      const name = typeof entry.name === "string" && entry.name ? entry.name : typeof entry.email === "string" ? entry.email : "Member";
      return [{ id: entry.user_id, name, avatar_url: typeof entry.avatar_url === "string" ? entry.avatar_url : null }];
    });
  } catch {
    return [];
  }
}

/** The file a frame sent as a data address. */
export function fileFromDataUrl(dataUrl: string, name: string, type?: string | null): File {
  const comma = dataUrl.indexOf(",");
  const base64 = comma === -1 ? dataUrl : dataUrl.slice(comma + 1);
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  return new File([bytes], name, { type: type || "application/octet-stream" });
}

