// Uploads started from the composer and from drops on a scene share a few slots, so a large drop
// does not open dozens of transfers at once; the rest wait their turn.

export const UPLOAD_SLOTS = 4;

export function createUploadSlots(size = UPLOAD_SLOTS) {
  let running = 0;
  const waiting: (() => void)[] = [];
  const next = () => {
    running -= 1;
    waiting.shift()?.();
  };
  return {
    async run<T>(task: () => Promise<T>): Promise<T> {
      if (running >= size) await new Promise<void>((resolve) => waiting.push(resolve));
      running += 1;
      try {
        return await task();
      } finally {
        next();
      }
    },
  };
}

export const uploadSlots = createUploadSlots();
