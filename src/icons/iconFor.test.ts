import { describe, expect, it } from "vitest";
import { foldAliases, hasIcon, iconFor, isDrawnIconUrl, typeInitials } from "./iconFor";
import { ICON_ALIASES, ICON_SYMBOLS } from "./symbols";

describe("icon table", () => {
  const aliasNames = new Set(Object.keys(ICON_ALIASES));
  const drawn = Object.keys(ICON_SYMBOLS).filter((name) => !aliasNames.has(name));

  it("holds 181 drawings, none shared, and 40 aliases that all found their target", () => {
    expect(drawn).toHaveLength(181);
    expect(new Set(drawn.map((name) => ICON_SYMBOLS[name])).size).toBe(181);
    expect(aliasNames.size).toBe(40);
    for (const [alias, target] of Object.entries(ICON_ALIASES)) expect(ICON_SYMBOLS[alias], alias).toBe(ICON_SYMBOLS[target]);
  });

  it("keeps names lower-case and dotted, and drawings free of script or outside references", () => {
    for (const name of Object.keys(ICON_SYMBOLS)) expect(name).toMatch(/^[a-z0-9]+(\.[a-z0-9]+)*$/);
    for (const markup of Object.values(ICON_SYMBOLS)) expect(markup).not.toMatch(/script|href|url\(|on[a-z]+=/i);
  });

  it("folds only aliases whose target exists and never overwrites an entry", () => {
    const symbols: Record<string, string> = { a: "<a/>", b: "<b/>" };
    expect(foldAliases(symbols, { "a.fill": "a", "c.fill": "c", b: "a" })).toBe(1);
    expect(symbols).toEqual({ a: "<a/>", b: "<b/>", "a.fill": "<a/>" });
  });
});

describe("iconFor", () => {
  it.each([
    ["Bell.Fill", "bell"],
    ["Star.Fill", "star"],
    ["gearshape.2.fill", "gearshape"],
    ["star.circle.fill", "star"],
    ["person.2.fill", "person.2.fill"],
    ["person.circle.fill", "person.circle.fill"],
    ["person.3.fill", "person.3.fill"],
    ["folder.badge.plus", "folder"],
    ["folder.badge", "folder"],
    ["cube.slash", "cube"],
    ["house.circle", "house"],
    ["building.2", "building.2"],
  ])("%s draws %s", (name, entry) => {
    expect(iconFor(name)).toBe(ICON_SYMBOLS[entry]);
  });

  it.each([[""], [null], [undefined], ["rocket"], ["rocket.fill"], ["fill"], ["star.fills"]])(
    "%s finds nothing",
    (name) => {
      expect(iconFor(name)).toBeUndefined();
      expect(hasIcon(name)).toBe(false);
    },
  );

  it("cuts only the leftmost ending, once", () => {
    // ".circle.fill" is cut whole; what is left must then be an entry itself.
    expect(iconFor("star.circle.fill")).toBe(ICON_SYMBOLS.star);
    expect(iconFor("unknown.circle.fill")).toBeUndefined();
  });
});

describe("typeInitials and drawn icon urls", () => {
  it.each([
    ["github/repo", "GI"],
    ["Tovrel/note", "TO"],
    ["x", "X"],
    ["", "?"],
    ["/note", "?"],
  ])("typeInitials(%s) is %s", (type, initials) => {
    expect(typeInitials(type)).toBe(initials);
  });

  it.each([
    ["https://cdn.example.com/icons/drawn/0123456789abcdef.svg", true],
    ["http://localhost:8080/icons/drawn/0123456789abcdef.svg", true],
    ["https://cdn.example.com/icons/drawn/0123456789ABCDEF.svg", false],
    ["https://cdn.example.com/icons/drawn/0123456789abcde.svg", false],
    ["https://cdn.example.com/icons/drawn/0123456789abcdef.svg?x=1", false],
    ["https://cdn.example.com/icons/drawn/0123456789abcdef.svg#f", false],
    ['https://a")b/icons/drawn/0123456789abcdef.svg', false],
    ["https://a b/icons/drawn/0123456789abcdef.svg", false],
    ["javascript:alert(1)//icons/drawn/0123456789abcdef.svg", false],
    ["data:image/svg+xml,<svg/>", false],
    ["https://cdn.example.com/other/0123456789abcdef.svg", false],
  ])("%s is a drawn icon: %s", (url, ok) => {
    expect(isDrawnIconUrl(url)).toBe(ok);
  });
});
