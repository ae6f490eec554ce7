import { describe, expect, it } from "vitest";
import { prepareCatalog, searchDrawnIcons, searchIcons } from "./iconCatalog";

const catalog = prepareCatalog({
  sceneIcons: [
    { icons: ["doc.text", "doc", "text.unknown", "chart.bar.doc.horizontal", "list.bullet.rectangle"] },
    // "bell.fill" is drawn as "bell": one icon, found by the words of both; "star.circle.fill" only finds its drawing by a cut ending.
    { icons: ["bell", "bell.fill", "star", "star.circle.fill", "rocket"] },
  ],
  iconKeywords: {
    "doc.text": ["text document"],
    "bell.fill": ["Alarm ringing"],
    "star.circle.fill": ["machinery"],
    "list.bullet.rectangle": ["doc outline", "Text list"],
  },
  drawnIcons: [
    { id: "d1", url: "https://svc.test/icons/drawn/0123456789abcdef.svg", words: ["Rocket launch", "space"] },
    { id: "d2", url: "https://svc.test/icons/drawn/fedcba9876543210.svg", words: ["rocket"] },
    { id: "bad", words: ["no address"] },
  ],
  tintColors: [{ name: "Blue", hex: "3b82f6" }, { name: 4 }],
});

describe("prepareCatalog", () => {
  it("offers one name per drawing and skips names without one", () => {
    expect(catalog.icons).toEqual(["doc.text", "doc", "chart.bar.doc.horizontal", "list.bullet.rectangle", "bell", "star"]);
    expect(catalog.words.get("bell")).toEqual(["bell", "bell", "fill", "alarm", "ringing"]);
    expect(catalog.words.get("star")).toEqual(["star"]);
    expect(catalog.drawn.map((d) => d.id)).toEqual(["d1", "d2"]);
    expect(catalog.tints).toEqual([{ name: "Blue", hex: "3b82f6" }]);
  });

  it.each([[null], [{ sceneIcons: "x", drawnIcons: {}, tintColors: null }]])("reads %j as an empty catalog", (raw) => {
    expect(prepareCatalog(raw)).toMatchObject({ icons: [], drawn: [], tints: [] });
  });
});

describe("searchIcons", () => {
  it.each([
    ["everything for an empty query", "  ", ["doc.text", "doc", "chart.bar.doc.horizontal", "list.bullet.rectangle", "bell", "star"]],
    // The joined form first, then icons with a word beginning with every part.
    ["doc text", " Doc  TEXT ", ["doc.text", "list.bullet.rectangle"]],
    ["dotted query", "doc.text", ["doc.text", "list.bullet.rectangle"]],
    ["a word of the second name sharing the drawing", "alarm", ["bell"]],
    ["a name that found its drawing by a cut ending lends no words", "machin", []],
    ["nothing", "zebra", []],
  ])("%s", (_name, query, found) => {
    expect(searchIcons(catalog, query)).toEqual(found);
  });

  it("offers nothing without a catalog", () => {
    expect(searchIcons(null, "doc")).toEqual([]);
  });
});

describe("searchDrawnIcons", () => {
  it.each([
    ["all for no words", "", ["d1", "d2"]],
    ["word beginnings, any case", "ROCK", ["d1", "d2"]],
    ["every word must begin one of its words", "rocket lau", ["d1"]],
    ["no match", "moon", []],
  ])("%s", (_name, query, ids) => {
    expect(searchDrawnIcons(catalog, query).map((d) => d.id)).toEqual(ids);
  });
});
