// A screen measured by its own page probe, the same bundled script in Chromium
// (e2e/screenPair.bench.ts) and in the desktop window (desktop/bench/window_bench.cpp). Each module
// of this folder named after a screen is such a probe: it names the address to open, prepares the
// service from a page of the client, and in the opened page acts and measures itself. The actions
// are the page's own events, so both browsers see the same input at the same pace. The probe
// answers figure lines ("label: value unit"), printed as they come by both sides.

/** The service the page talks to, and a session token for its API. */
export type Service = { base: string; token: string };

export type Screen = {
  /** Relative to the client's own origin. */
  address: string;
  /** Runs in a page of the client, signed in, before the screen's address is opened. */
  prepare?: (service: Service) => Promise<void>;
  /** Runs in the opened screen: waits for it, acts, and answers the figure lines. */
  run: () => Promise<string[]>;
};

type ScreenWindow = Window & { __screen?: Screen };

/** Makes the screen the page's `window.__screen`; a probe module calls this when it loads. */
export function installScreen(screen: Screen): void {
  (window as ScreenWindow).__screen = screen;
}

export async function post(service: Service, path: string, body: unknown): Promise<unknown> {
  const answer = await fetch(new URL(path, service.base), {
    method: "POST",
    headers: { "Content-Type": "application/json", Authorization: `Bearer ${service.token}` },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`POST ${path} answered ${answer.status}`);
  return answer.json();
}

export const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Resolves once `check` holds, asked every 100 ms; throws after `timeout`. */
export async function until(what: string, check: () => boolean, timeout = 30_000): Promise<void> {
  const end = performance.now() + timeout;
  while (!check()) {
    if (performance.now() > end) throw new Error(`${what}: not within ${timeout / 1000} s`);
    await sleep(100);
  }
}

/** Once the page has drawn at least 24 frames in the last half second: it has loaded and rests. */
export async function settle(timeout = 60_000): Promise<void> {
  const frames: number[] = [];
  let waiting = true;
  const tick = (now: number) => {
    frames.push(now);
    if (waiting) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  try {
    await until("the page settling", () => {
      const now = performance.now();
      return frames.length > 0 && now - frames[0] > 500 && frames.filter((at) => at > now - 500).length >= 24;
    }, timeout);
  } finally {
    waiting = false;
  }
}

/** Sets a text field's value the way React follows it, and sends the input event typing would. */
export function typeInto(field: HTMLInputElement | HTMLTextAreaElement, value: string): void {
  const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(field, value);
  field.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText", data: value.slice(-1) }));
}

export type Figures = { frames: number[]; longest: number };

/**
 * Frame intervals, and the longest the page's thread was held: how far a timer asking to run every
 * 4 ms was late. WebKit has no long-task entries, so Chromium is measured the same way.
 */
export function record(): { stop(): Figures } {
  const figures: Figures = { frames: [], longest: 0 };
  let on = true;
  let last = performance.now();
  const tick = (now: number) => {
    figures.frames.push(now - last);
    last = now;
    if (on) requestAnimationFrame(tick);
  };
  requestAnimationFrame((now) => {
    last = now;
    requestAnimationFrame(tick);
  });
  let beat = performance.now();
  const step = () => {
    const now = performance.now();
    figures.longest = Math.max(figures.longest, now - beat - 4);
    beat = now;
    if (on) setTimeout(step, 4);
  };
  setTimeout(step, 4);
  return {
    stop() {
      on = false;
      return figures;
    },
  };
}

export const percentile = (values: number[], p: number): number => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? 0 : sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};

/** One line a figure, so a table can take the median of each label over runs. */
export function figureLines(label: string, { frames, longest }: Figures): string[] {
  return [
    `${label} frame p50: ${percentile(frames, 50).toFixed(1)} ms`,
    `${label} frame p95: ${percentile(frames, 95).toFixed(1)} ms`,
    `${label} frame worst: ${Math.max(0, ...frames).toFixed(1)} ms`,
    `${label} frames: ${frames.length} frames`,
    `${label} longest task: ${longest.toFixed(0)} ms`,
  ];
}
