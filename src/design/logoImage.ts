// The thin canvas layer around pixels.ts: decoding a picture at a fixed size, and writing PNG.
import { getServerBase, serviceFetch } from "../lib/server";
import { headerSize, logoType, MAX_LOGO_BYTES, MAX_LOGO_PIXELS } from "./imageSize";
import { isSingleColourPixels, paletteOfPixels, processPixels, type LogoOptions, type PixelImage } from "./pixels";

export const TOO_LARGE = "That picture is too large to edit here.";
export const CANNOT_OPEN = "That logo can't be opened here. Drop the file on it to replace it.";

export class LogoImageError extends Error {}

/** Why a chosen file cannot be taken as a logo at all, or null when it can. */
export function refuseLogoFile(file: File): string | null {
  if (!logoType(file)) return "Pick a PNG, JPEG, WebP or SVG picture.";
  if (file.size > MAX_LOGO_BYTES) return "That file is over 25 MB.";
  return null;
}

async function checkPixelCount(file: Blob, type: string): Promise<void> {
  // A JPEG's frame header can sit behind a large metadata block.
  const head = new Uint8Array(await file.slice(0, 256 * 1024).arrayBuffer());
  const size = headerSize(head, type);
  if (size && size.width * size.height > MAX_LOGO_PIXELS) throw new LogoImageError(TOO_LARGE);
}

function loadImage(address: string): Promise<HTMLImageElement> {
  const image = new Image();
  image.decoding = "async";
  image.src = address;
  return image.decode().then(() => image);
}

export async function decodeImage(file: Blob, size: number): Promise<PixelImage> {
  const type = logoType({ name: file instanceof File ? file.name : "", type: file.type });
  if (!type) throw new LogoImageError("That picture cannot be read.");
  if (file.size > MAX_LOGO_BYTES) throw new LogoImageError(TOO_LARGE);
  await checkPixelCount(file, type);
  // Typed again so an SVG behind a wrong name still draws as a picture (never as a page).
  const address = URL.createObjectURL(new Blob([file], { type }));
  try {
    const image = await loadImage(address);
    const naturalWidth = image.naturalWidth || 1024;
    const naturalHeight = image.naturalHeight || 1024;
    const longer = Math.max(naturalWidth, naturalHeight);
    const scale = type === "image/svg+xml" ? size / longer : Math.min(1, size / longer);
    const width = Math.max(1, Math.round(naturalWidth * scale));
    const height = Math.max(1, Math.round(naturalHeight * scale));
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) throw new LogoImageError("That picture cannot be read.");
    context.drawImage(image, 0, 0, width, height);
    const pixels = context.getImageData(0, 0, width, height);
    return { width, height, data: pixels.data };
  } catch (error) {
    if (error instanceof LogoImageError) throw error;
    // A decode failure or a tainted canvas (SecurityError) both mean the picture cannot be read here.
    throw new LogoImageError("That picture cannot be read.");
  } finally {
    URL.revokeObjectURL(address);
  }
}

export async function encodePng(image: PixelImage): Promise<Blob> {
  const canvas = document.createElement("canvas");
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Couldn't draw the logo.");
  context.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
  const png = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  if (!png) throw new Error("Couldn't draw the logo.");
  return png;
}

export const LOGO_SIZE = 1600;

export async function processLogo(file: Blob, options: LogoOptions): Promise<Blob> {
  return encodePng(processPixels(await decodeImage(file, LOGO_SIZE), options));
}

export async function logoPalette(image: Blob): Promise<string[]> {
  try {
    return paletteOfPixels(await decodeImage(image, 128));
  } catch {
    return [];
  }
}

export async function isSingleColourLogo(image: Blob): Promise<boolean> {
  try {
    return isSingleColourPixels(await decodeImage(image, 96));
  } catch {
    return false;
  }
}

// Pictures this session uploaded or fetched, by address, so editing one again needs no download.
const knownLogos = new Map<string, Promise<Blob>>();

export function rememberLogo(address: string, image: Blob): void {
  knownLogos.set(address, Promise.resolve(image));
}

/** The logo's address as an absolute http(s) address, or null for anything else. */
export function logoAddress(address: string | undefined): string | null {
  if (!address) return null;
  try {
    const url = new URL(address, getServerBase());
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

/**
 * A stored logo as bytes. Fetched without credentials or token (a logo address may point anywhere)
 * and decoded from a blob, so the canvas is never tainted; a host without CORS simply fails here.
 */
export function fetchLogo(address: string): Promise<Blob> {
  const known = knownLogos.get(address);
  if (known) return known;
  const pending = downloadLogo(address);
  knownLogos.set(address, pending);
  // A failed download may work later (the host may come back), so it is not remembered.
  pending.catch(() => knownLogos.delete(address));
  return pending;
}

async function downloadLogo(address: string): Promise<Blob> {
  const url = logoAddress(address);
  if (!url) throw new LogoImageError(CANNOT_OPEN);
  try {
    const answer = await serviceFetch(url, { mode: "cors", credentials: "omit", referrerPolicy: "no-referrer" });
    if (!answer.ok || !answer.body) throw new Error(`HTTP ${answer.status}`);
    if (Number(answer.headers.get("content-length") ?? 0) > MAX_LOGO_BYTES) throw new Error("too large");
    const reader = answer.body.getReader();
    const parts: Uint8Array[] = [];
    let total = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > MAX_LOGO_BYTES) {
        await reader.cancel();
        throw new Error("too large");
      }
      parts.push(value);
    }
    const type = (answer.headers.get("content-type") ?? "").split(";")[0].trim();
    const name = new URL(url).pathname.split("/").pop() ?? "logo";
    return new File(parts as BlobPart[], name, { type });
  } catch {
    throw new LogoImageError(CANNOT_OPEN);
  }
}
