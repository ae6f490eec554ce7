// The disc that stands for a person who has no picture: initials on a colour worked out from a seed.
// Every place that draws one takes it from personMark; what differs from place to place (where the
// hue starts, how it wraps, how light the disc is, how the initials are picked) is one row of MARKS.

export type MarkRecipe = {
  /** The hue before the seed's first character. */
  start: number;
  /** "circle": the hue is kept within 0-359 at every step; "word": it wraps at 2^32 and is brought into 0-359 at the end. */
  wrap: "circle" | "word";
  saturation: number;
  lightness: number;
  /** What separates the words of the name. */
  split: RegExp;
  /** The second initial: the first letter of the next word, of the last word, or none at all. */
  second: "next" | "last" | "none";
  /** How many characters the first word gives when no second initial is taken. */
  oneWord: 1 | 2;
  /** The initials of a name with no word in it. */
  none: string;
  /** The name is read only up to the first of this character. */
  before?: string;
};

export type PersonMark = { initials: string; hue: number; color: string };

const WORDS = /\s+/;

export const MARKS = {
  /** The account button's avatar, seeded with the e-mail (else the user id). */
  account: { start: 7, wrap: "word", saturation: 38, lightness: 30, split: WORDS, second: "next", oneWord: 2, none: "?" },
  /** A member's avatar in the members editor, seeded with the picture address, the name or the e-mail. */
  member: { start: 7, wrap: "word", saturation: 38, lightness: 28, split: WORDS, second: "next", oneWord: 2, none: "" },
  /** A scene's audience face and the layer headers, seeded with the user id. */
  face: { start: 0, wrap: "circle", saturation: 38, lightness: 34, split: /[\s._-]+/, second: "next", oneWord: 1, none: "?", before: "@" },
  /** A person gaining or losing access when a scene moves, seeded with the id. */
  move: { start: 0, wrap: "circle", saturation: 30, lightness: 32, split: /[\s@.]+/, second: "next", oneWord: 1, none: "?" },
  /** An activity entry's actor, seeded with the person's id. */
  activity: { start: 0, wrap: "circle", saturation: 42, lightness: 46, split: WORDS, second: "none", oneWord: 1, none: "" },
  /** A sender or site on a card's glance, seeded with the name itself. */
  card: { start: 0, wrap: "word", saturation: 38, lightness: 42, split: /[^\p{L}\p{N}]+/u, second: "last", oneWord: 1, none: "" },
} as const satisfies Record<string, MarkRecipe>;

function markHue(seed: string, recipe: MarkRecipe): number {
  let hue = recipe.start;
  for (let at = 0; at < seed.length; at += 1) {
    const code = seed.charCodeAt(at);
    hue = recipe.wrap === "circle" ? (hue * 31 + code) % 360 : (Math.imul(hue, 31) + code) >>> 0;
  }
  return hue % 360;
}

function markInitials(name: string, recipe: MarkRecipe): string {
  const read = recipe.before === undefined ? name : name.split(recipe.before)[0];
  const words = read.split(recipe.split).filter(Boolean);
  if (words.length === 0) return recipe.none;
  if (words.length === 1 || recipe.second === "none") return words[0].slice(0, recipe.oneWord).toUpperCase();
  const second = recipe.second === "last" ? words[words.length - 1] : words[1];
  return (words[0].charAt(0) + second.charAt(0)).toUpperCase();
}

/** A person's initials and disc colour, as the place that draws them (`recipe`) makes them. */
export function personMark(recipe: MarkRecipe, seed: string, name: string): PersonMark {
  const hue = markHue(seed, recipe);
  return { initials: markInitials(name, recipe), hue, color: `hsl(${hue} ${recipe.saturation}% ${recipe.lightness}%)` };
}
