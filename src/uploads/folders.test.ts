import { describe, expect, it } from "vitest";
import { folderFromDrop, folderFromPicker, listFolder } from "./folders";

const file = (name: string, body = "x") => new File([body], name);
const paths = (files: { path: string }[]) => files.map((entry) => entry.path);

// A directory tree as the drop's file-system entries present it, read in batches of two.
type Tree = { [name: string]: Tree | string };
function directory(name: string, tree: Tree): FileSystemDirectoryEntry {
  return {
    name,
    isDirectory: true,
    isFile: false,
    createReader() {
      const entries = Object.entries(tree).map(([child, value]) =>
        typeof value === "string"
          ? ({ name: child, isFile: true, isDirectory: false, file: (ok: (f: File) => void) => ok(file(child, value)) } as unknown as FileSystemEntry)
          : directory(child, value),
      );
      let at = 0;
      return {
        readEntries(ok: (batch: FileSystemEntry[]) => void) {
          ok(entries.slice(at, at + 2));
          at += 2;
        },
      };
    },
  } as unknown as FileSystemDirectoryEntry;
}

function transfer(items: { entry: FileSystemEntry | null; file: File | null }[], files: File[]): DataTransfer {
  return {
    items: items.map(({ entry, file: f }) => ({ kind: "file", webkitGetAsEntry: () => entry, getAsFile: () => f })),
    files,
  } as unknown as DataTransfer;
}

describe("listFolder", () => {
  it("leaves out junk, tool folders (noted once) and paths that would unpack elsewhere, and sorts the rest", () => {
    const listing = listFolder("proj", [
      { path: "src/b.ts", file: file("b.ts", "bb") },
      { path: "node_modules/x/index.js", file: file("index.js") },
      { path: "node_modules/y/index.js", file: file("index.js") },
      { path: "src/.DS_Store", file: file(".DS_Store") },
      { path: "__MACOSX/._a", file: file("._a") },
      { path: "docs/._notes.md", file: file("._notes.md") },
      { path: "a/.git/config", file: file("config") },
      { path: "Thumbs.db", file: file("Thumbs.db") },
      { path: "bad\\name.txt", file: file("bad") },
      { path: "a/../up.txt", file: file("up") },
      { path: "B.txt", file: file("B.txt", "bbb") },
      { path: "src/a.ts", file: file("a.ts", "a") },
      { path: "node_modules", file: file("node_modules") },
    ]);
    expect(paths(listing.files)).toEqual(["B.txt", "node_modules", "src/a.ts", "src/b.ts"]);
    expect(listing.size).toBe(3 + 1 + 1 + 2);
    expect(listing.skipped).toEqual(["node_modules/", "a/.git/", "bad\\name.txt", "a/../up.txt"]);
  });
});

describe("folderFromPicker", () => {
  it("names the folder by the first segment and paths the files below it", async () => {
    const picked = [file("b.txt"), file("a.txt"), file(".DS_Store")];
    const relative = ["Photos/sub/b.txt", "Photos/a.txt", "Photos/.DS_Store"];
    picked.forEach((f, i) => Object.defineProperty(f, "webkitRelativePath", { value: relative[i] }));
    const source = folderFromPicker(picked)!;
    expect(source.name).toBe("Photos");
    const listing = await source.read();
    expect([listing.name, paths(listing.files)]).toEqual(["Photos", ["a.txt", "sub/b.txt"]]);
    expect(folderFromPicker([])).toBeNull();
    expect((await folderFromPicker([file("loose.txt")])!.read()).name).toBe("folder");
  });
});

describe("folderFromDrop", () => {
  it("gives plain files and no folders when nothing dropped is a directory, even with shared names", () => {
    const one = file("same.txt");
    const two = file("same.txt");
    const dropped = transfer(
      [
        { entry: { isDirectory: false, isFile: true, name: "same.txt" } as FileSystemEntry, file: one },
        { entry: { isDirectory: false, isFile: true, name: "same.txt" } as FileSystemEntry, file: two },
      ],
      [one, two],
    );
    expect(folderFromDrop(dropped)).toEqual({ files: [one, two], folders: [] });
    expect(folderFromDrop(null)).toEqual({ files: [], folders: [] });
  });

  it("walks a dropped directory in batches, not entering node_modules and reporting it", async () => {
    const loose = file("loose.txt");
    const tree = directory("site", {
      "index.html": "<p>",
      node_modules: { lib: { "x.js": "x" } },
      src: { "app.ts": "a", ".DS_Store": "", deep: { "z.ts": "z" } },
      "._index.html": "",
    });
    const { files, folders } = folderFromDrop(
      transfer(
        [
          { entry: tree, file: null },
          { entry: { isDirectory: false, isFile: true, name: "loose.txt" } as FileSystemEntry, file: loose },
        ],
        [loose],
      ),
    );
    expect(files).toEqual([loose]);
    expect(folders.map((folder) => folder.name)).toEqual(["site"]);
    const listing = await folders[0].read();
    expect(paths(listing.files)).toEqual(["index.html", "src/app.ts", "src/deep/z.ts"]);
    expect(listing.skipped).toEqual(["node_modules/"]);
  });

  it("stops walking past 5000 files", async () => {
    const many: Tree = {};
    for (let i = 0; i < 5001; i++) many[`f${i}.txt`] = "";
    const { folders } = folderFromDrop(transfer([{ entry: directory("big", many), file: null }], []));
    await expect(folders[0].read()).rejects.toThrow("big has over 5000 files; a folder takes up to 5000");
  });
});
