import { describe, expect, it } from "vitest";
import type { Cell } from "../lib/types";
import { addedFromCells, deleteQuestion, deleteWord, featuredProviders, planGrid, providerMatches, type SheetProvider } from "./addCellsModel";

const provider = (id: string, extra: Partial<SheetProvider> = {}): SheetProvider => ({ id, name: id, ...extra });
const catalog = Array.from({ length: 75 }, (_, i) => provider(`mcp_${i}`, { name: `Toolkit ${i}` }));
const github = provider("github", {
  name: "GitHub",
  assetTypes: [{ id: "repository", name: "Repository" }, { id: "issue", name: "Pull Request" }],
});

describe("providerMatches", () => {
  it.each([
    ["empty query matches all", "", true],
    ["by name, any case", "git", true],
    ["by id", "github", true],
    ["by an asset type's name", "pull req", true],
    ["nothing of it", "sheet", false],
  ])("%s", (_name, query, expected) => {
    expect(providerMatches(github, query)).toBe(expected);
  });
});

describe("planGrid", () => {
  it("cuts the catalog to 60 without a query and says more exist", () => {
    const plan = planGrid([], catalog, "");
    expect(plan.catalog).toHaveLength(60);
    expect(plan.catalogLabel).toBe("60+");
  });

  it("shows every catalog match for a query, with no plus", () => {
    const plan = planGrid([], catalog, "  TOOLKIT ");
    expect(plan.catalog).toHaveLength(75);
    expect(plan.catalogLabel).toBe("75");
  });

  it("shows no plus when nothing was cut", () => {
    expect(planGrid([], catalog.slice(0, 12), "").catalogLabel).toBe("12");
  });

  it.each([
    [4, false],
    [5, true],
  ])("with %i connected providers dimming is %s", (connected, dim) => {
    const list = Array.from({ length: 8 }, (_, i) => provider(`p${i}`, { connected: i < connected, requiresConnection: true }));
    expect(planGrid(list, [], "").dimUnconnected).toBe(dim);
  });

  it("never offers a provider that is added another way", () => {
    const plan = planGrid([github, provider("uploads", { addAction: "upload" })], [], "");
    expect(plan.providers?.map((p) => p.id)).toEqual(["github"]);
  });

  it.each([
    ["providers still loading", null, "zzz", false],
    ["known and nothing matches", [github], "zzz", true],
    ["a catalog entry matches", [github], "toolkit 7", false],
  ])("no-match line: %s", (_name, providers, query, noMatch) => {
    expect(planGrid(providers, catalog, query).noMatch).toBe(noMatch);
  });
});

describe("addedFromCells", () => {
  const cell = (id: string, type: string, external: string | null): Cell => ({ id, type, name: id, external_id: external });

  it("maps external ids and cell ids of this provider and type only, keeping earlier entries", () => {
    const before = new Map([["acme/old", "ast_gone"]]);
    const map = addedFromCells(
      [cell("ast_1", "github/repository", "acme/web"), cell("ast_2", "github/issue", "acme/web#1"), cell("ast_3", "github/repository", null)],
      "github",
      "repository",
      before,
    );
    expect(Object.fromEntries(map)).toEqual({ "acme/old": "ast_gone", "acme/web": "ast_1", ast_1: "ast_1", ast_3: "ast_3" });
    expect(before.size).toBe(1);
  });
});

describe("deleting at the provider", () => {
  it.each([
    ["Disconnect this account?", "Disconnect", "Disconnect this account?"],
    ["Really DISCONNECT?", "Disconnect", "Really DISCONNECT?"],
    ["Remove the file for good?", "Delete", "Remove the file for good?"],
    [undefined, "Delete", 'Delete "acme/web"?'],
  ])("confirm %s", (confirm, word, question) => {
    expect(deleteWord(confirm)).toBe(word);
    expect(deleteQuestion(confirm, "acme/web")).toBe(question);
  });
});

describe("featuredProviders", () => {
  it("picks the featured ids in their fixed order and skips missing ones", () => {
    const list = [provider("figma"), provider("slack"), provider("other"), provider("github")];
    expect(featuredProviders(list).map((p) => p.id)).toEqual(["github", "slack", "figma"]);
  });

  it.each([[null], [{ error: "x" }], ["nope"]])("gives none for %j", (answer) => {
    expect(featuredProviders(answer)).toEqual([]);
  });
});
