import { describe, expect, it } from "vitest";
import {
  asSentence,
  baseCards,
  checkKey,
  countSources,
  faceCards,
  isOwnAccent,
  logoAccents,
  mergeDraft,
  radiusCards,
  type BrandState,
} from "./brandModel";

const file = (name: string) => new File(["x"], name);
const state = (options: BrandState["options"]): BrandState => ({ brand: null, inherited: null, look: {}, options });

describe("drafts", () => {
  it("fills only the logo slots a draft names and replaces the other fields", () => {
    const copy = { name: "Acme", accent: "#111111", logo: { light: "/l.png", mark: "/m.png" } };
    expect(mergeDraft(copy, { accent: "#222222", logo: { dark: "/d.png" } })).toEqual({
      name: "Acme",
      accent: "#222222",
      logo: { light: "/l.png", dark: "/d.png", mark: "/m.png" },
    });
    expect(mergeDraft(copy, { name: "New" }).logo).toEqual(copy.logo);
  });

  it.each([
    ["https://acme.test", "https://x.test/acme\n\n  \nhttps://y.test/acme\n", 1, 4],
    ["  ", "", 0, 0],
    ["", " one\n", 2, 3],
  ])("counts website %j, links %j and %d files as %d sources", (website, links, files, expected) => {
    expect(countSources(website, links, Array.from({ length: files }, (_, i) => file(`f${i}.png`)))).toBe(expected);
  });
});

describe("cards", () => {
  it("lists the offered grounds plus the current one, with sentence descriptions", () => {
    const cards = baseCards(state({ bases: [{ id: "white", says: "crisp and plain" }, { id: "stone" }, { id: "neon" }] }), undefined);
    expect(cards.map((card) => [card.id, card.name, card.describe])).toEqual([
      ["white", "White", "Crisp and plain."],
      ["stone", "Stone", "Cool concrete grey in light, graphite in dark."],
      ["paper", "Paper", "Warm paper in light, the app's own dark in dark."],
    ]);
  });

  it("adds a face the service does not list, drawn plainly", () => {
    const cards = faceCards(state({ display: ["Inter", "Archivo"] }), "'Comic Neue', serif");
    expect(cards.map((card) => [card.face, card.weight, card.stretch, card.size])).toEqual([
      ["Inter", 600, undefined, 34],
      ["Archivo", 760, "118%", 31],
      ["Comic Neue", 500, undefined, 32],
    ]);
  });

  it.each([
    [undefined, ["Square", "Soft", "Round"]],
    [20, ["Square", "Soft", "Round", "20px"]],
  ])("names the corners for radius %s", (radius, names) => {
    const cards = radiusCards(state({ radius: [{ id: 0 }, { id: 8, name: "" }, { id: 14 }] }), radius);
    expect(cards.map((card) => card.name)).toEqual(names);
  });

  it("keeps a service's own corner name", () => {
    expect(radiusCards(state({ radius: [{ id: 8, name: "Gentle" }] }), 8).map((card) => card.name)).toEqual(["Gentle"]);
  });

  it("leaves a finished sentence alone", () => {
    expect(asSentence("dark, always!")).toBe("Dark, always!");
  });
});

describe("accents", () => {
  it("offers logo colours further than 28 from every swatch", () => {
    // #3060c0 is 5.5 from #315fc5; #3a6ad8 is about 22 away; #e02020 is far from all.
    expect(logoAccents(["#3060c0", "#3a6ad8", "#e02020"])).toEqual(["#e02020"]);
  });

  it.each([
    [undefined, false],
    ["#A84638", false],
    ["#123456", true],
  ])("lights the own-colour swatch for %s: %s", (accent, lit) => {
    expect(isOwnAccent(accent)).toBe(lit);
  });

  it("asks for a check only when a checked field changes", () => {
    const brand = { accent: "#123456", base: "paper", name: "A" };
    expect(checkKey({ ...brand, name: "B", radius: 8 })).toBe(checkKey(brand));
    for (const change of [{ accent: "#654321" }, { base: "white" }, { ground: "#ffffff" }, { groundDark: "#000000" }]) {
      expect(checkKey({ ...brand, ...change })).not.toBe(checkKey(brand));
    }
  });
});
