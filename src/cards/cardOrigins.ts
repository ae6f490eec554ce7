// Where each approval card was last drawn on the page, so a card that settles into the stack can
// fly from there. One table for the whole page: the card and the stack live in different subtrees.

const origins = new Map<string, DOMRect>();
// A settled card goes on being drawn (as its receipt, say) and would record its place again after
// each render; a call that has flown once never flies again.
const flown = new Set<string>();

export function rememberCardOrigin(callId: string, rect: DOMRect): void {
  if (!flown.has(callId)) origins.set(callId, rect);
}

export const cardOrigin = (callId: string): DOMRect | undefined => origins.get(callId);

/** The recorded box of a call, given up once: later calls for the same id answer nothing. */
export function takeCardOrigin(callId: string): DOMRect | undefined {
  const rect = origins.get(callId);
  if (!rect) return undefined;
  origins.delete(callId);
  flown.add(callId);
  return rect;
}
