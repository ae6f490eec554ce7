// @vitest-environment node
// The archive is checked by three independent readers, since a writer that only agrees with its
// own reading proves nothing.
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { crc32 } from "./crc32";
import { dosDateTime, shouldDeflate, zipFolder, type ZipEntry } from "./zipFolder";

const dir = mkdtempSync(path.join(tmpdir(), "zip-test-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const text = (length: number) => "lorem ipsum dolor sit amet ".repeat(Math.ceil(length / 27)).slice(0, length);
const file = (name: string, body: string | Uint8Array, lastModified = Date.UTC(2024, 4, 6, 7, 8, 10)) =>
  new File([body as BlobPart], name, { lastModified });

async function saved(archive: Blob, name: string): Promise<string> {
  const where = path.join(dir, name);
  writeFileSync(where, new Uint8Array(await archive.arrayBuffer()));
  return where;
}

function decode(stamp: number): string {
  const date = stamp >>> 16;
  const time = stamp & 0xffff;
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${1980 + (date >> 9)}-${pad((date >> 5) & 15)}-${pad(date & 31)} ${pad(time >> 11)}:${pad((time >> 5) & 63)}:${pad((time & 31) * 2)}`;
}

function underZone<T>(zone: string, work: () => T): T {
  const before = process.env.TZ;
  process.env.TZ = zone;
  try {
    return work();
  } finally {
    if (before === undefined) delete process.env.TZ;
    else process.env.TZ = before;
  }
}

const PYTHON_CHECK = `
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
bad = z.testzip()
print(json.dumps({"bad": bad, "entries": [
  {"name": i.filename, "flags": i.flag_bits, "method": i.compress_type, "date": list(i.date_time),
   "body": z.read(i).decode("utf-8", "replace")} for i in z.infolist()]}))
`;

describe("CRC-32", () => {
  it("gives the standard check value and is zero for nothing", () => {
    expect(crc32(new TextEncoder().encode("123456789"))).toBe(0xcbf43926);
    expect(crc32(new Uint8Array())).toBe(0);
  });
});

describe("dosDateTime", () => {
  it.each([
    ["a date in range keeps its local fields, seconds halved down", "UTC", Date.UTC(2024, 4, 6, 7, 8, 9), "2024-05-06 07:08:08"],
    ["a file from 1975 is held at the first day of 1980", "UTC", Date.UTC(1975, 6, 1), "1980-01-01 00:00:00"],
    ["west of UTC the first UTC hours of 1980 are still 1979 locally", "America/Los_Angeles", Date.UTC(1980, 0, 1, 5), "1980-01-01 00:00:00"],
    ["far east of UTC the local day is already the next year", "Pacific/Kiritimati", Date.UTC(2024, 11, 31, 12), "2025-01-01 02:00:00"],
    ["the last local day the format holds passes through", "UTC", Date.UTC(2107, 11, 31, 23, 59, 59), "2107-12-31 23:59:58"],
    ["past 2107 locally is held at the format's last moment", "Pacific/Kiritimati", Date.UTC(2107, 11, 31, 12), "2107-12-31 23:59:58"],
    ["2110 is held at the last moment, not wrapped", "UTC", Date.UTC(2110, 2, 3), "2107-12-31 23:59:58"],
  ])("%s", (_, zone, when, expected) => {
    expect(underZone(zone, () => decode(dosDateTime(new Date(when))))).toBe(expected);
  });
});

describe("shouldDeflate", () => {
  it.each([
    ["a 64-byte text stays stored", "notes.txt", 64, true, false],
    ["a 65-byte text is deflated", "notes.txt", 65, true, true],
    ["a compressed image is stored whatever its case", "PHOTO.JPG", 2048, true, false],
    ["a double extension counts by its last part", "dump.tar.gz", 4096, true, false],
    ["a name without extension is deflated", "src/Makefile", 4096, true, true],
    ["a dot in a folder name is no extension", "shots.png/readme", 4096, true, true],
    ["without a compressor everything is stored", "notes.txt", 4096, false, false],
  ])("%s", (_, name, size, available, expected) => {
    expect(shouldDeflate(name, size, available)).toBe(expected);
  });
});

describe("zipFolder", () => {
  const entries: ZipEntry[] = [
    { path: "folder/readme.txt", file: file("readme.txt", text(5000)) },
    { path: "folder/tiny.txt", file: file("tiny.txt", "ten bytes!") },
    { path: "folder/empty.txt", file: file("empty.txt", "") },
    { path: "folder/PHOTO.JPG", file: file("PHOTO.JPG", text(2048)) },
    { path: "folder/日本語/café ☕.md", file: file("café ☕.md", text(300), Date.UTC(1975, 0, 1)) },
  ];

  it("writes an archive that unzip, zipinfo and Python read back byte for byte", async () => {
    const where = await saved(await zipFolder(entries), "mixed.zip");
    expect(execFileSync("unzip", ["-t", where], { encoding: "utf8" })).toMatch(/No errors detected/);
    const info = execFileSync("zipinfo", ["-v", where], { encoding: "utf8" });
    expect(info).toMatch(/5 entries/);
    expect(info).not.toMatch(/warning|error/i);

    const read = JSON.parse(execFileSync("python3", ["-c", PYTHON_CHECK, where], { encoding: "utf8" })) as {
      bad: string | null;
      entries: { name: string; flags: number; method: number; date: number[]; body: string }[];
    };
    expect(read.bad).toBeNull();
    expect(read.entries.map((entry) => [entry.name, entry.flags, entry.method])).toEqual([
      ["folder/readme.txt", 0x0808, 8],
      ["folder/tiny.txt", 0x0808, 0],
      ["folder/empty.txt", 0x0808, 0],
      ["folder/PHOTO.JPG", 0x0808, 0],
      ["folder/日本語/café ☕.md", 0x0808, 8],
    ]);
    expect(read.entries.map((entry) => entry.body)).toEqual([text(5000), "ten bytes!", "", text(2048), text(300)]);
    expect(read.entries[4].date.slice(0, 3)).toEqual([1980, 1, 1]);
  });

  it("reports progress once per whole percent, ending at 1", async () => {
    const seen: number[] = [];
    await zipFolder([{ path: "a.bin", file: file("a.bin", new Uint8Array(300_000)) }], { onProgress: (f) => seen.push(f) });
    const percents = seen.map((f) => Math.floor(f * 100));
    expect(new Set(percents).size).toBe(percents.length);
    expect(seen.at(-1)).toBe(1);

    const empty: number[] = [];
    const where = await saved(await zipFolder([], { onProgress: (f) => empty.push(f) }), "empty.zip");
    expect(empty).toEqual([1]);
    const names = execFileSync("python3", ["-c", "import sys,zipfile;print(zipfile.ZipFile(sys.argv[1]).namelist())", where], {
      encoding: "utf8",
    });
    expect(names.trim()).toBe("[]");
  });

  it("stops at the output limit with the limit in words", async () => {
    const noise = new Uint8Array(randomBytes(3 * 1024 * 1024));
    await expect(zipFolder([{ path: "noise.bin", file: file("noise.bin", noise) }], { maxBytes: 2 * 1024 * 1024 })).rejects.toThrow(
      "This folder zips to more than 2 MB, the most one upload takes",
    );
  });

  it("refuses, before reading anything, names that would unpack elsewhere and too many entries", async () => {
    const one = file("a.txt", "a");
    for (const bad of ["../evil.txt", "folder//a.txt", "folder/./a.txt", "/abs.txt", "folder\\a.txt", "folder/a\u0007.txt"])
      await expect(zipFolder([{ path: bad, file: one }]), bad).rejects.toThrow("cannot be a name in the archive");
    const many = Array.from({ length: 65536 }, (_, i) => ({ path: `f${i}`, file: one }));
    await expect(zipFolder(many)).rejects.toThrow("A folder zipped here holds at most 65535 files");
  });

  it("ends with the cancel text once the signal is set between reads", async () => {
    const stop = new AbortController();
    const big = file("big.bin", new Uint8Array(2_000_000));
    const zipping = zipFolder([{ path: "big.bin", file: big }], {
      signal: stop.signal,
      onProgress: (fraction) => {
        if (fraction > 0) stop.abort();
      },
    });
    await expect(zipping).rejects.toThrow("Upload cancelled");
  });
});
