// The gallery's file names and its index page. A screen's files are named from its name, the window
// size and the colour scheme (`scene-launch-plan.1440x900.dark.png`), the same in every run.
import { readdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

export const SIZES = [
  { width: 1000, height: 720 },
  { width: 1440, height: 900 },
] as const;
export const SCHEMES = ["light", "dark"] as const;
export type Scheme = (typeof SCHEMES)[number];
export type Size = { width: number; height: number };

export const screenFile = (name: string, size: Size, scheme: Scheme): string => `${name}.${size.width}x${size.height}.${scheme}.png`;

const FILE = /^(.+)\.(\d+x\d+)\.(light|dark)\.png$/;

const escapeHtml = (text: string): string =>
  text.replace(/[&<>"']/g, (mark) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[mark]!);

/** The index page of a folder of screens: one row per screen, its sizes and schemes side by side. */
export function indexPage(files: readonly string[], title: string): string {
  const screens = new Map<string, Set<string>>();
  for (const file of files) {
    const parts = FILE.exec(file);
    if (parts) screens.set(parts[1], (screens.get(parts[1]) ?? new Set()).add(file));
  }
  const columns = SIZES.flatMap((size) => SCHEMES.map((scheme) => ({ size, scheme })));
  const rows = [...screens.keys()].sort().map((name) => {
    const cells = columns.map(({ size, scheme }) => {
      const file = screenFile(name, size, scheme);
      if (!screens.get(name)!.has(file)) return `<td class="missing">missing</td>`;
      const href = escapeHtml(encodeURI(file));
      return `<td><a href="${href}"><img src="${href}" loading="lazy" alt="${escapeHtml(`${name}, ${size.width}×${size.height}, ${scheme}`)}"></a></td>`;
    });
    return `<tr id="${escapeHtml(name)}"><th><a href="#${escapeHtml(name)}">${escapeHtml(name)}</a></th>${cells.join("")}</tr>`;
  });
  const head = columns.map(({ size, scheme }) => `<th>${size.width}×${size.height} ${scheme}</th>`).join("");
  return `<!doctype html>
<meta charset="utf-8">
<title>${escapeHtml(title)}</title>
<style>
  body { font: 14px system-ui, sans-serif; margin: 16px; background: #f4f4f2; color: #222; }
  table { border-collapse: collapse; }
  th, td { padding: 6px; vertical-align: top; text-align: left; }
  thead th { position: sticky; top: 0; background: #f4f4f2; }
  tbody th { font-weight: 600; width: 12em; word-break: break-word; }
  img { width: 22vw; max-width: 480px; border: 1px solid #ccc; display: block; }
  .missing { color: #a33; }
</style>
<h1>${escapeHtml(title)}</h1>
<p>${screens.size} screens. Open a picture for its full size.</p>
<table><thead><tr><th>screen</th>${head}</tr></thead><tbody>
${rows.join("\n")}
</tbody></table>
`;
}

/** Writes `index.html` into the folder, over the screens it holds now. */
export function writeIndex(folder: string): void {
  const files = readdirSync(folder).filter((file) => file.endsWith(".png"));
  writeFileSync(path.join(folder, "index.html"), indexPage(files, `Screens: ${path.basename(path.resolve(folder))}`));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) writeIndex(process.argv[2] ?? "build/screens");
