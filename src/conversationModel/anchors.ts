/** A part of a cell that a job is asked about; no `anchor` means the whole cell. */
export type Anchor = { asset_id: string; anchor?: string; name?: string; target_asset_id?: string; title?: string };

/** Bijective base 26: 0 "A", 25 "Z", 26 "AA". */
export function defaultAnchorName(index: number): string {
  if (index < 0) throw new Error(`defaultAnchorName: negative index ${index}`);
  let name = "";
  let rest = Math.floor(index) + 1;
  while (rest > 0) {
    const digit = (rest - 1) % 26;
    name = String.fromCharCode(65 + digit) + name;
    rest = Math.floor((rest - 1) / 26);
  }
  return name;
}

export function sameAnchor(a: Anchor, b: Anchor): boolean {
  return a.asset_id === b.asset_id && (a.anchor ?? "") === (b.anchor ?? "");
}
