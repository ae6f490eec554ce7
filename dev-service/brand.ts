// Designs of worlds and scenes: the brand state, colour checks, drafting, logos (upload and public
// serving), the preview pages under /design/ and the face style sheet /_fonts/css2.
import type { Context, Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, Forbidden, isObject, newId, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export const MAX_LOGO_BYTES = 25 * 1024 * 1024;
const HEX = /^#[0-9a-f]{6}$/i;

const BASES: Record<string, { says: string; light: [string, string]; dark: [string, string] }> = {
  paper: { says: "warm paper in light, the app's own dark in dark", light: ["#f2eee5", "#1b1b1d"], dark: ["#1e1c16", "#ece8df"] },
  white: { says: "clean white in light, neutral black in dark", light: ["#ffffff", "#16181d"], dark: ["#111214", "#ececec"] },
  stone: { says: "cool concrete grey in light, graphite in dark", light: ["#ebebe8", "#121314"], dark: ["#131415", "#e8e8e5"] },
  dark: { says: "dark for every viewer, in light mode too", light: ["#121212", "#ededed"], dark: ["#0c0c0c", "#ededed"] },
};
const FACES = ["Inter", "Fraunces", "Instrument Serif", "Archivo"];
const RADII = [
  { id: 0, name: "Square" },
  { id: 8, name: "Soft" },
  { id: 14, name: "Round" },
];
const DEFAULT_ACCENT = "#315fc5";

type Logo = { bytes: Uint8Array<ArrayBuffer>; type: string };

export class BrandArea {
  brands = new Map<string, Json>();
  logos = new Map<string, Logo>();
  reset(): void {
    this.brands.clear();
    this.logos.clear();
  }
}

// --- colours ---

function rgb(hex: string): [number, number, number] {
  const n = parseInt(hex.slice(1), 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

function luminance(hex: string): number {
  const [r, g, b] = rgb(hex).map((c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

function darken(hex: string, step: number): string {
  return "#" + rgb(hex).map((c) => Math.round(c * (1 - step)).toString(16).padStart(2, "0")).join("");
}

function lighten(hex: string, step: number): string {
  return "#" + rgb(hex).map((c) => Math.round(c + (255 - c) * step).toString(16).padStart(2, "0")).join("");
}

/** Warns when the accent is too pale (or too dark) to read on the design's grounds, with a fix. */
export function checkBrand(brand: Json): Json[] {
  const accent = brand.accent;
  if (accent === undefined) return [];
  if (typeof accent !== "string" || !HEX.test(accent)) return [{ level: "alert", text: "The accent must be a colour like #315fc5." }];
  const base = BASES[typeof brand.base === "string" && brand.base in BASES ? brand.base : "paper"];
  const lightGround = typeof brand.ground === "string" && HEX.test(brand.ground) ? brand.ground : base.light[0];
  const darkGround = typeof brand.groundDark === "string" && HEX.test(brand.groundDark) ? brand.groundDark : base.dark[0];
  const checks: Json[] = [];
  if (contrast(accent, lightGround) < 3) {
    let suggest = accent;
    for (let step = 0.05; contrast(suggest, lightGround) < 4.5 && step <= 1; step += 0.05) suggest = darken(accent, step);
    checks.push({ level: "warn", text: "This accent is pale on light grounds: links and buttons in it are hard to read.", suggest });
  }
  if (contrast(accent, darkGround) < 2) {
    checks.push({ level: "warn", text: "This accent nearly disappears on dark grounds.", suggest: lighten(accent, 0.35) });
  }
  return checks;
}

function tokens(brand: Json | null): Json {
  const accent = brand && typeof brand.accent === "string" && HEX.test(brand.accent) ? brand.accent.toLowerCase() : DEFAULT_ACCENT;
  return { "--brand-accent": accent, "--brand-accent-dark": lighten(accent, 0.3) };
}

// --- brands ---

function cleanBrand(value: unknown): Json {
  if (!isObject(value)) throw new BadRequest("brand must be an object");
  const brand = structuredClone(value);
  for (const key of ["accent", "ground", "groundDark"]) {
    if (brand[key] !== undefined && (typeof brand[key] !== "string" || !HEX.test(brand[key]))) {
      throw new BadRequest(`${key} must be a colour like #315fc5`);
    }
  }
  if (brand.logo !== undefined) {
    if (!isObject(brand.logo)) throw new BadRequest("logo must be an object");
    for (const [slot, address] of Object.entries(brand.logo)) {
      if (!["light", "dark", "mark"].includes(slot)) throw new BadRequest(`unknown logo slot ${slot}`);
      if (address !== undefined && address !== null && !isHttpAddress(address)) throw new BadRequest("logos are http(s) addresses");
    }
  }
  if (brand.radius !== undefined && (typeof brand.radius !== "number" || brand.radius < 0 || brand.radius > 64)) {
    throw new BadRequest("radius must be a number of pixels from 0 to 64");
  }
  return brand;
}

function isHttpAddress(value: unknown): boolean {
  if (typeof value !== "string") return false;
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

function worldOf(store: Store, userId: string, sceneId: string): string {
  const view = store.sceneView(userId, sceneId);
  return typeof view.root_scene_id === "string" ? view.root_scene_id : sceneId;
}

function brandState(area: BrandArea, store: Store, userId: string, sceneId: string): Json {
  const world = worldOf(store, userId, sceneId);
  const brand = area.brands.get(sceneId) ?? null;
  const inherited = world === sceneId ? null : (area.brands.get(world) ?? null);
  const effective = brand ?? inherited;
  return {
    brand,
    inherited,
    look: { checks: effective ? checkBrand(effective) : [], tokens: tokens(effective) },
    options: {
      bases: Object.entries(BASES).map(([id, base]) => ({ id, says: base.says })),
      display: FACES,
      radius: RADII,
    },
  };
}

function mustEdit(store: Store, userId: string, sceneId: string): void {
  const role = store.role(userId, sceneId);
  if (!role) throw new NotFound("scene not found");
  if (role !== "owner" && role !== "admin") throw new Forbidden("only owners and admins change the design");
}

// --- logos ---

/** The picture type the bytes really are; only PNG, JPEG, WebP and SVG are taken. */
export function sniffLogo(bytes: Uint8Array): { type: string; ext: string } | null {
  const starts = (...sig: number[]) => sig.every((b, i) => bytes[i] === b);
  if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return { type: "image/png", ext: "png" };
  if (starts(0xff, 0xd8, 0xff)) return { type: "image/jpeg", ext: "jpg" };
  const text = new TextDecoder().decode(bytes.subarray(0, 512));
  if (text.startsWith("RIFF") && text.slice(8, 12) === "WEBP") return { type: "image/webp", ext: "webp" };
  if (/^\s*(<\?xml[^>]*>\s*)?(<!--[\s\S]*?-->\s*)*(<!DOCTYPE svg[^>]*>\s*)?<svg[\s>]/i.test(text)) return { type: "image/svg+xml", ext: "svg" };
  return null;
}

async function storeLogo(area: BrandArea, c: Context, file: unknown): Promise<string> {
  if (!(file instanceof File)) throw new BadRequest("file is required");
  if (file.size > MAX_LOGO_BYTES) throw new BadRequest("That file is over 25 MB.");
  const bytes = new Uint8Array(await file.arrayBuffer());
  const kind = sniffLogo(bytes);
  if (!kind) throw new BadRequest("Logos are PNG, JPEG, WebP or SVG pictures.");
  const id = `${newId("logo_")}.${kind.ext}`;
  area.logos.set(id, { bytes, type: kind.type });
  return `${new URL(c.req.url).origin}/design/logos/${id}`;
}

// --- preview pages ---

const escapeHtml = (text: string) =>
  text.replace(/[&<>"']/g, (ch) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[ch]!);

function readBrand(c: Context): Json {
  try {
    const parsed: unknown = JSON.parse(c.req.query("b") ?? "{}");
    return isObject(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

function look(brand: Json, theme: string) {
  const base = BASES[typeof brand.base === "string" && brand.base in BASES ? brand.base : "paper"];
  const [ground, ink] = theme === "dark" || brand.base === "dark" ? base.dark : base.light;
  const accent = typeof brand.accent === "string" && HEX.test(brand.accent) ? brand.accent : DEFAULT_ACCENT;
  const face = typeof brand.display === "string" ? brand.display.split(",")[0].replace(/["'<>;{}\\]/g, "").trim() || "Inter" : "Inter";
  const radius = typeof brand.radius === "number" && brand.radius >= 0 && brand.radius <= 64 ? brand.radius : 0;
  const logos = isObject(brand.logo) ? brand.logo : {};
  const slot = theme === "dark" ? (logos.dark ?? logos.light) : logos.light;
  const logo = isHttpAddress(slot) ? (slot as string) : null;
  const name = typeof brand.name === "string" ? brand.name : "Acme Works";
  return { ground, ink, accent, face, radius, logo, name };
}

function page(c: Context, title: string, body: string, css: string) {
  const origin = new URL(c.req.url).origin;
  c.header("Content-Security-Policy", `default-src 'none'; style-src 'unsafe-inline' ${origin}; img-src http: https: data:; font-src ${origin}`);
  c.header("X-Content-Type-Options", "nosniff");
  return c.html(
    `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>` +
      `<link rel="stylesheet" href="${origin}/_fonts/css2?family=Inter&family=Fraunces&family=Instrument+Serif&family=Archivo">` +
      `<style>${css}</style></head><body>${body}</body></html>`,
  );
}

const KIND_BODIES: Record<string, string> = {
  review: "<p>Three things went well this week, and one needs a decision.</p><ul><li>Launch copy signed off</li><li>Press list ready</li><li>Pricing page waits on you</li></ul>",
  list: "<ul><li>Book the photographer</li><li>Send the press kit</li><li>Confirm the venue</li></ul>",
  figure: '<p class="figure">$12.5k</p><p>raised so far</p>',
  line: "<p>Next: review the pricing page with Ada, Thursday 10:00.</p>",
};

function examplePage(c: Context) {
  const brand = readBrand(c);
  const theme = c.req.query("theme") === "dark" ? "dark" : "light";
  const kind = c.req.query("kind") ?? "review";
  const { ground, ink, accent, face, radius, logo, name } = look(brand, theme);
  const tile = c.req.query("cell") === "tile";
  const css =
    `html,body{margin:0;height:100%;overflow:${tile ? "hidden" : "auto"}}` +
    `body{background:${ground};color:${ink};font:14px/1.4 Inter,sans-serif}` +
    `.card{box-sizing:border-box;height:100%;padding:16px;border-radius:${radius}px}` +
    `h1{font-family:"${face}",serif;font-size:22px;margin:0 0 8px}` +
    `header{display:flex;gap:8px;align-items:center;margin-bottom:8px}header img{max-height:22px}` +
    `a,.figure{color:${accent}}.figure{font-size:32px;font-weight:700;margin:0}` +
    `button{background:${accent};color:#fff;border:0;border-radius:${radius}px;padding:6px 12px}`;
  const heading = { review: "Weekly review", list: "Launch checklist", figure: "Funding", line: "Up next" }[kind] ?? "Weekly review";
  const body =
    `<div class="card"><header>${logo ? `<img src="${escapeHtml(logo)}" alt="">` : ""}<span>${escapeHtml(name)}</span></header>` +
    `<h1>${escapeHtml(heading)}</h1>${KIND_BODIES[kind] ?? KIND_BODIES.review}` +
    `${tile ? "" : '<p><a href="#">Open the scene</a></p><button>Approve</button>'}</div>`;
  return page(c, heading, body, css);
}

function linkPreviewPage(c: Context) {
  const brand = readBrand(c);
  const of = c.req.query("of") === "scene" ? "scene" : "cell";
  const { ground, ink, accent, face, radius, logo, name } = look(brand, "light");
  const preview = isObject(brand.preview) ? brand.preview : {};
  const style = of === "cell" ? (preview.cell === "signature" ? "signature" : "closer") : preview.scene === "fan" ? "fan" : "board";
  const css =
    `html,body{margin:0;overflow:hidden}body{background:${ground};color:${ink};font:14px/1.4 Inter,sans-serif}` +
    `.link{margin:12px;padding:16px;border-radius:${radius}px;border-left:6px solid ${accent}}` +
    `h1{font-family:"${face}",serif;font-size:20px;margin:0}img{max-height:20px}`;
  const title = of === "cell" ? "Launch checklist" : "Launch plan";
  const body =
    `<div class="link ${style}" data-style="${style}">${brand.logoOnShare && logo ? `<img src="${escapeHtml(logo)}" alt="">` : ""}` +
    `<h1>${escapeHtml(title)}</h1><p>${escapeHtml(name)} · ${style}</p></div>`;
  return page(c, title, body, css);
}

// Fonts are not shipped with the stand-in: each asked family maps to a face this machine has.
function fontSheet(c: Context) {
  const families = c.req.queries("family") ?? [];
  const css = families
    .map((family) => family.split(":")[0].replace(/\+/g, " ").replace(/[^A-Za-z0-9 ]/g, ""))
    .filter(Boolean)
    .map((family) => {
      const local = /serif|fraunces/i.test(family) ? "DejaVu Serif" : "DejaVu Sans";
      return `@font-face{font-family:"${family}";src:local("${local}");font-display:swap}`;
    })
    .join("\n");
  return c.body(css, 200, { "Content-Type": "text/css; charset=utf-8", "X-Content-Type-Options": "nosniff" });
}

export function mountBrand(app: Hono<Env>, area: BrandArea, store: () => Store): void {
  app.get("/api/scenes/:id/brand", (c) => c.json(brandState(area, store(), c.get("userId"), c.req.param("id"))));
  app.put("/api/scenes/:id/brand", async (c) => {
    const userId = c.get("userId");
    const sceneId = c.req.param("id");
    mustEdit(store(), userId, sceneId);
    const body = await jsonBody(c);
    const brand = cleanBrand(body.brand ?? {});
    if (Object.keys(brand).length === 0) area.brands.delete(sceneId);
    else area.brands.set(sceneId, brand);
    return c.json(brandState(area, store(), userId, sceneId));
  });
  app.post("/api/scenes/:id/brand/check", async (c) => {
    store().checkVisible(c.get("userId"), c.req.param("id"));
    const body = await jsonBody(c);
    if (!isObject(body.brand)) throw new BadRequest("brand must be an object");
    return c.json({ look: { checks: checkBrand(body.brand) } });
  });
  app.post("/api/scenes/:id/brand/draft", async (c) => {
    mustEdit(store(), c.get("userId"), c.req.param("id"));
    const form = await c.req.formData();
    const text = (name: string) => {
      const value = form.get(name);
      return typeof value === "string" ? value.trim() : "";
    };
    const website = text("website");
    const links = text("links");
    const files = form.getAll("files").filter((file): file is File => file instanceof File);
    if (!website && !links && !files.length && !text("prompt")) throw new BadRequest("Give a website, links or files to draft from.");
    const draft: Json = { accent: "#0f7c86", display: "Fraunces", radius: 20 };
    if (website) {
      const host = isHttpAddress(website) ? new URL(website).hostname : website;
      const word = host.replace(/^www\./, "").split(".")[0];
      draft.name = word.charAt(0).toUpperCase() + word.slice(1);
      draft.website = website;
    }
    const picture = files.find((file) => file.type.startsWith("image/"));
    if (picture) draft.logo = { light: await storeLogo(area, c, picture) };
    return c.json({ draft });
  });
  app.post("/api/scenes/:id/brand/logo", async (c) => {
    mustEdit(store(), c.get("userId"), c.req.param("id"));
    const form = await c.req.formData();
    return c.json({ url: await storeLogo(area, c, form.get("file")) });
  });

  app.get("/design/logos/:name", (c) => {
    const logo = area.logos.get(c.req.param("name"));
    if (!logo) return c.json({ error: "not found" }, 404);
    // A stored SVG may carry script: opened on its own it must stay an inert picture.
    return c.body(logo.bytes, 200, {
      "Content-Type": logo.type,
      "X-Content-Type-Options": "nosniff",
      "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; sandbox",
      "Cache-Control": "public, max-age=3600",
    });
  });
  app.get("/design/example", examplePage);
  app.get("/design/link-preview", linkPreviewPage);
  app.get("/_fonts/css2", fontSheet);
}
