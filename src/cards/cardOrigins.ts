// Where each approval card was last drawn on the page, so a card that settles into the stack can
// fly from there. One table for the whole page: the card and the stack live in different subtrees.

const origins = new Map<string, DOMRect>();

export function rememberCardOrigin(callId: string, rect: DOMRect): void {
  origins.set(callId, rect);
}

export const cardOrigin = (callId: string): DOMRect | undefined => origins.get(callId);

/** The recorded box of a call, removed so that it flies once. */
export function takeCardOrigin(callId: string): DOMRect | undefined {
  const rect = origins.get(callId);
  origins.delete(callId);
  return rect;
}
