// A tile carried across a scene of 500 cells: the seed's Copy deck grown to 500 cells of mixed
// sizes, its first tile dragged to the far corner of the visible grid, with the pointer
// events a mouse at 125 Hz would send.
import { grownCell } from "./grownScene.ts";
import { figureLines, installScreen, post, record, settle, sleep, until, type Service } from "./screen.ts";

const CELLS = 500;
const STEPS = 120;

async function growScene(service: Service): Promise<void> {
  const listed = await fetch(new URL("/api/scenes/scn_copy/fetch", service.base), { headers: { Authorization: `Bearer ${service.token}` } });
  const { assets } = (await listed.json()) as { assets: { changed: unknown[] } };
  for (let i = assets.changed.length; i < CELLS; i++) await post(service, "/api/scenes/scn_copy/assets", grownCell(i));
}

installScreen({
  address: "acme/copy-deck?job=",
  prepare: growScene,
  async run() {
    const slots = () => document.querySelectorAll<HTMLElement>("[data-cell-slot]");
    await until("every tile placed", () => slots().length >= CELLS, 120_000);
    await settle();
    const tile = slots()[0];
    const first = tile.getBoundingClientRect();
    const grid = tile.parentElement!.getBoundingClientRect();
    const start = { x: first.x + 20, y: first.y + 20 };
    const end = { x: grid.x + Math.min(grid.width, 900) - 40, y: Math.min(grid.y + grid.height, 900) - 40 };
    // Sent to the tile itself, where the pointer capture it asks for would send them.
    const send = (type: string, x: number, y: number) =>
      tile.dispatchEvent(
        new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, pointerType: "mouse", isPrimary: true, button: 0, buttons: type === "pointerup" ? 0 : 1, clientX: x, clientY: y }),
      );
    const recording = record();
    send("pointerdown", start.x, start.y);
    for (let step = 1; step <= STEPS; step++) {
      await sleep(8);
      const t = step / STEPS;
      send("pointermove", start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t);
    }
    // Figures of a drag that never started would say nothing.
    const started = document.querySelector(".cell-drag-chip") !== null;
    send("pointerup", end.x, end.y);
    await sleep(100);
    const figures = recording.stop();
    if (!started) throw new Error("the drag never started");
    return figureLines(`cell grid drag ${CELLS} cells`, figures);
  },
});
