// The page's own measures for the turn cards benchmark in Chromium, installed at the start of the
// page: frame intervals, the longest task, style and layout forced after each change of the page,
// and card elements put into the page again after their first insertion. Self-contained, since it
// is handed to the page as its source text. The window beside Chromium takes the turn's frames with
// the screen probe e2e/screens/turnCards.ts.

export type CardProbeFigures = { frames: number[]; longest: number; layout: number; longestFrom: string };
export type CardProbe = { start(): void; stop(): CardProbeFigures | null; reinserted(): number };
type ProbeWindow = Window & { __cardProbe?: CardProbe };

export function installCardProbe(): void {
  const w = window as ProbeWindow;
  if (w.__cardProbe) return;
  const seen = new WeakSet<Node>();
  let reinserted = 0;
  let current: { probe: CardProbeFigures; on: boolean; observer: PerformanceObserver | null } | null = null;
  const hasLongTasks = typeof PerformanceObserver !== "undefined" && (PerformanceObserver.supportedEntryTypes ?? []).includes("longtask");

  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.addedNodes) {
        if (!(node instanceof HTMLElement) || !node.matches("[data-card]")) continue;
        if (seen.has(node)) reinserted += 1;
        seen.add(node);
      }
    // The style and layout these changes need, done now so its time can be read; the frame that
    // follows then finds it done.
    if (current?.on && document.body) {
      const start = performance.now();
      void document.body.getBoundingClientRect();
      current.probe.layout += performance.now() - start;
    }
  }).observe(document, { childList: true, subtree: true, attributes: true, characterData: true });

  w.__cardProbe = {
    start() {
      const probe: CardProbeFigures = { frames: [], longest: 0, layout: 0, longestFrom: hasLongTasks ? "long tasks" : "4 ms heartbeat" };
      const run = { probe, on: true, observer: null as PerformanceObserver | null };
      current = run;
      let last = performance.now();
      const tick = (now: number) => {
        probe.frames.push(now - last);
        last = now;
        if (run.on) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      if (hasLongTasks) {
        run.observer = new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) probe.longest = Math.max(probe.longest, entry.duration);
        });
        run.observer.observe({ type: "longtask", buffered: false });
      } else {
        // Without long-task entries, the longest a timer asking to run every 4 ms had to wait
        // beyond that is the longest the page's thread was held.
        let beat = performance.now();
        const step = () => {
          const now = performance.now();
          probe.longest = Math.max(probe.longest, now - beat - 4);
          beat = now;
          if (run.on) setTimeout(step, 4);
        };
        setTimeout(step, 4);
      }
    },
    stop() {
      if (!current) return null;
      current.on = false;
      current.observer?.disconnect();
      return current.probe;
    },
    reinserted: () => reinserted,
  };
}
