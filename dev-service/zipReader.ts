// Reads an uploaded folder archive and checks it whole before anything is unpacked: every entry's
// data against its CRC and sizes, and every name inside "folder/" with nowhere to climb out.
import { deflateRawSync, gunzipSync, inflateRawSync } from "node:zlib";
import { BadRequest } from "./store.ts";

export interface ZipItem {
  path: string;
  data: Buffer;
}

const GZIP_HEADER = Buffer.from([0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 0xff]);

/**
 * Whether the data has this CRC-32, checked by zlib's own gzip reader rather than a second copy
 * of the writer's table, so a fault in the client's CRC cannot hide behind the same fault here.
 */
function matchesCrc(data: Buffer, crc: number): boolean {
  const trailer = Buffer.alloc(8);
  trailer.writeUInt32LE(crc, 0);
  trailer.writeUInt32LE(data.length >>> 0, 4);
  try {
    // Stored blocks: only the gzip reader's CRC check is wanted, not another compression.
    gunzipSync(Buffer.concat([GZIP_HEADER, deflateRawSync(data, { level: 0 }), trailer]));
    return true;
  } catch {
    return false;
  }
}

const decoder = new TextDecoder("utf-8", { fatal: true });

function checkName(name: string): void {
  const inside = name.startsWith("folder/") && name.length > "folder/".length;
  const climbs = name.split("/").some((segment) => segment === "..");
  if (!inside || climbs || name.includes("\\") || name.startsWith("/") || /^[a-zA-Z]:/.test(name))
    throw new BadRequest(`the archive holds a name outside folder/: ${JSON.stringify(name)}`);
}

export function readFolderArchive(bytes: Buffer): ZipItem[] {
  const fail = (why: string): never => {
    throw new BadRequest(`the archive is damaged: ${why}`);
  };
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 0xffff); at--)
    if (bytes.readUInt32LE(at) === 0x06054b50) {
      end = at;
      break;
    }
  if (end < 0) fail("no end record");
  const count = bytes.readUInt16LE(end + 10);
  const directorySize = bytes.readUInt32LE(end + 12);
  let at = bytes.readUInt32LE(end + 16);
  if (at + directorySize > end) fail("the central directory lies outside the archive");

  const items: ZipItem[] = [];
  for (let i = 0; i < count; i++) {
    if (at + 46 > end || bytes.readUInt32LE(at) !== 0x02014b50) fail(`entry ${i} has no central header`);
    const method = bytes.readUInt16LE(at + 10);
    const crc = bytes.readUInt32LE(at + 16);
    const compressed = bytes.readUInt32LE(at + 20);
    const size = bytes.readUInt32LE(at + 24);
    const nameLength = bytes.readUInt16LE(at + 28);
    const skip = nameLength + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
    const local = bytes.readUInt32LE(at + 42);
    let name = "";
    try {
      name = decoder.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    } catch {
      fail(`entry ${i} has a name that is not UTF-8`);
    }
    checkName(name);
    at += 46 + skip;

    if (local + 30 > bytes.length || bytes.readUInt32LE(local) !== 0x04034b50) fail(`${name} has no local header`);
    const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28);
    if (start + compressed > bytes.length) fail(`${name} runs past the end`);
    const stored = bytes.subarray(start, start + compressed);
    let data: Buffer;
    if (method === 0) data = stored;
    else if (method === 8) {
      try {
        data = inflateRawSync(stored, { maxOutputLength: size + 1 });
      } catch {
        return fail(`${name} does not inflate`);
      }
    } else return fail(`${name} uses compression method ${method}`);
    if (data.length !== size || !matchesCrc(data, crc)) fail(`${name} fails its CRC check`);
    items.push({ path: name.slice("folder/".length), data });
  }
  return items;
}
