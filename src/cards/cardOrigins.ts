// Where each card was last drawn on the page, so a card that settles into the stack can fly from there.

const origins = new Map<string, DOMRect>();

export function rememberCardOrigin(callId: string, rect: DOMRect): void {
  origins.set(callId, rect);
}

export const cardOrigin = (callId: string): DOMRect | undefined => origins.get(callId);
