import { describe, expect, it } from "vitest";
import { CellSaves } from "./cellSaves";

describe("CellSaves", () => {
  it("runs one cell's jobs in turn, other cells beside them, and goes on after a failure", async () => {
    const saves = new CellSaves();
    const log: string[] = [];
    let release!: () => void;
    const first = saves.run("a", async () => {
      log.push("a1 start");
      await new Promise<void>((resolve) => (release = resolve));
      log.push("a1 end");
      throw new Error("refused");
    });
    const second = saves.run("a", () => {
      log.push("a2");
      return Promise.resolve();
    });
    await saves.run("b", () => {
      log.push("b1");
      return Promise.resolve();
    });
    expect(saves.busy("a")).toBe(true);
    expect(log).toEqual(["a1 start", "b1"]);
    release();
    await Promise.all([first, second]);
    expect(log).toEqual(["a1 start", "b1", "a1 end", "a2"]);
    expect(saves.busy("a")).toBe(false);
  });

  it("a third save waits for the second even after the first settled, and the cell stays busy until the last", async () => {
    const saves = new CellSaves();
    const started: number[] = [];
    const releases: (() => void)[] = [];
    const held = (n: number) => () => {
      started.push(n);
      return new Promise<void>((resolve) => (releases[n] = resolve));
    };
    const settled = (save: Promise<void>) => save.then(() => new Promise<void>((resolve) => setTimeout(resolve)));
    const first = saves.run("a", held(1));
    const second = saves.run("a", held(2));
    await Promise.resolve();
    releases[1]();
    await settled(first);
    expect(started).toEqual([1, 2]);
    expect(saves.busy("a")).toBe(true);
    const third = saves.run("a", held(3));
    await settled(Promise.resolve());
    expect(started).toEqual([1, 2]);
    releases[2]();
    await settled(second);
    expect(started).toEqual([1, 2, 3]);
    expect(saves.busy("a")).toBe(true);
    releases[3]();
    await settled(third);
    expect(saves.busy("a")).toBe(false);
  });
});
