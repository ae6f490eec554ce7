import { describe, expect, it } from "vitest";
import type { Cell } from "../lib/types";
import { audienceSentence, conversationKey, layerDeleteQuestion, layerSections, zoneValue, type LayerChrome } from "./layers";

const cell = (id: string, layer_slug: string | null = null, extra: Partial<Cell> = {}): Cell => ({ id, type: "tovrel/note", name: id, layer_slug, ...extra });
const layer = (id: string, kind: string, slug: string, keep_when_empty = false) => ({ id, kind, slug, name: slug, keep_when_empty });
const withPublic: LayerChrome = {
  layers: [layer("l1", "public", "shared"), layer("l2", "personal", "private-me"), layer("l3", "custom", "design"), layer("l4", "custom", "ops", true), layer("l5", "custom", "empty")],
  layerDestinations: [],
};
const shape = (chrome: LayerChrome, cells: Cell[]) =>
  layerSections(cells, chrome).map((s) => [s.zone, s.cells.map((c) => c.id), s.kind === "team" ? s.labelled : undefined]);

describe("layer sections", () => {
  it("splits cells into Public, Team, custom layers and Private, in page order", () => {
    const cells = [cell("a", "private-me"), cell("b", "shared"), cell("c"), cell("d", "design"), cell("e", "private"), cell("f", "gone-layer")];
    expect(shape(withPublic, cells)).toEqual([
      ["public", ["b"], undefined],
      // "private" (hidden from the link) and a slug no layer owns stay with the team.
      ["shared", ["c", "e", "f"], true],
      ["layer:design", ["d"], undefined],
      // kept while empty, unlike "empty"
      ["layer:ops", [], undefined],
      ["mine", ["a"], undefined],
    ]);
  });

  it("keeps shared cells in Team while the scene has no public layer", () => {
    const chrome: LayerChrome = { layers: [], layerDestinations: [] };
    expect(shape(chrome, [cell("b", "shared"), cell("c")])).toEqual([["shared", ["b", "c"], false]]);
  });

  it("counts a public destination as a public layer", () => {
    const chrome: LayerChrome = { layers: [], layerDestinations: [{ value: "shared", kind: "public", label: "Public" }] };
    expect(shape(chrome, [cell("b", "shared")])).toEqual([["public", ["b"], undefined]]);
  });

  it("shows an empty Team section beside a custom one, so cells can be dragged back", () => {
    expect(shape(withPublic, [cell("d", "design")])).toEqual([
      ["shared", [], true],
      ["layer:design", ["d"], undefined],
      ["layer:ops", [], undefined],
    ]);
  });

  it.each([
    ["public", "shared"],
    ["shared", null],
    ["mine", "mine"],
    ["layer:design", "design"],
    ["layer:a:b", "a:b"],
  ])("a drop into zone %s sends %s", (zone, value) => {
    expect(zoneValue(zone)).toBe(value);
  });
});

describe("audience sentences", () => {
  const face = (name: string) => ({ id: name, name });
  it.each([
    ["more people than faces", { people: 5, faces: [face("Ann"), face("Bo")], anyone: false, groups: [] }, "Ann, Bo and 3 more see this."],
    ["one person", { people: 1, faces: [face("Ann")], anyone: false, groups: [] }, "Ann sees this."],
    ["the link alone", { people: 3, faces: [], anyone: true, groups: [] }, "Anyone with the link can open it."],
    [
      "faces, link and a group",
      { people: 2, faces: [face("Ann"), face("Bo")], anyone: true, groups: [{ platform: "Slack", name: "launch" }] },
      "Ann, Bo see this. Anyone with the link can open it. Tovrel answers the Slack group “launch” from this, and everyone in that group reads its answers.",
    ],
  ])("%s", (_name, audience, sentence) => {
    expect(audienceSentence(audience)).toBe(sentence);
  });

  it.each([
    ["Design", 0, null, "Delete “Design”?"],
    ["Design", 1, null, "Delete “Design”? 1 cell move to Shared."],
    ["Design", 3, null, "Delete “Design”? 3 cells move to Shared."],
    [
      "Ops",
      2,
      { people: 1, faces: [], anyone: false, groups: [{ platform: "Slack", name: "ops" }, { platform: "Teams", name: "on-call" }] },
      "Delete “Ops”? 2 cells move to Shared. Tovrel stops answering in “ops”, “on-call”.",
    ],
  ])("deleting %s holding %i cells", (name, count, audience, question) => {
    expect(layerDeleteQuestion(name, count, audience)).toBe(question);
  });
});

describe("conversation key", () => {
  it("changes when a conversation cell starts answering a group, and only then", () => {
    const talk = (fields: Record<string, unknown>) => [cell("n1"), cell("c1", null, { type: "slack/conversation", fields })];
    const before = conversationKey(talk({ talks: true }));
    expect(conversationKey([...talk({ talks: true }), cell("n2")])).toBe(before);
    expect(conversationKey(talk({ talks: true, answers_from: ["G1"] }))).not.toBe(before);
  });
});
