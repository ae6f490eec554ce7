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
});
