import { bench, describe } from "vitest";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { writeCachedScene } from "../lib/sceneCache";
import { setServerBase, setSessionToken } from "../lib/server";
import { FakeEventSource, jsonResponse, requestUrl } from "../lib/testSupport";
import type { Cell } from "../lib/types";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { ToastHost } from "../ui/ToastHost";
import { ScenePage } from "./ScenePage";

// Time from mounting the scene page to its first tiles: from the cached snapshot (no answer is
// awaited) and from the service (the fetch answers at once, so the figure is the page's own work).

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
setServerBase("http://svc.test");
setSessionToken("T");
globalThis.EventSource = FakeEventSource as unknown as typeof EventSource;

const layers = ["shared", null, null, "private-usr_dev"];
const cells = (n: number): Cell[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `ast_${i}`,
    type: "tovrel/note",
    name: `Note ${i}`,
    layer_slug: layers[i % layers.length],
    view_config: { widget_size: i % 3 === 0 ? 1 : 4, widget_rows: i % 3 === 0 ? 1 : 2, sort_order: i },
  }));
const delta = (n: number) => ({ kind: "snapshot", head: `h${n}`, scene: { name: `Scene of ${n}` }, assets: { changed: cells(n), removed: [] } });
let answered = delta(20);
globalThis.fetch = ((input: RequestInfo | URL) => {
  const path = new URL(requestUrl(input)).pathname;
  if (path.endsWith("/fetch")) return Promise.resolve(jsonResponse(answered));
  if (path.endsWith("/children")) return Promise.resolve(jsonResponse([]));
  if (path.endsWith("/layer-chrome")) return Promise.resolve(jsonResponse({ layers: [{ id: "l1", kind: "public", slug: "shared", name: "Public" }], layerDestinations: [] }));
  return Promise.resolve(jsonResponse({}));
});

function mount(host: HTMLElement) {
  const root = createRoot(host);
  const page = (
    <ContextMenuProvider>
      <ToastHost>
        <ScenePage sceneId="scn_bench" worldId="scn_world" />
      </ToastHost>
    </ContextMenuProvider>
  );
  return { root, page };
}

function tilesShown(host: HTMLElement, n: number) {
  if (host.querySelectorAll("[data-cell-slot]").length !== n) throw new Error(`expected ${n} tiles`);
}

// The round ends at the first render's tiles; the cache is written once, before the first round.
function fromCache(n: number) {
  answered = delta(n);
  if (!localStorage.getItem("tovrel.scene.scn_bench")) writeCachedScene("scn_bench", { name: `Scene of ${n}`, assets: cells(n), state_hash: `h${n}` });
  const host = document.body.appendChild(document.createElement("div"));
  const { root, page } = mount(host);
  act(() => root.render(page));
  tilesShown(host, n);
  // Gone before the refetch answers, which the page then drops.
  act(() => root.unmount());
  host.remove();
  return Promise.resolve();
}

async function fromService(n: number) {
  localStorage.clear();
  answered = delta(n);
  const host = document.body.appendChild(document.createElement("div"));
  const { root, page } = mount(host);
  await act(async () => {
    root.render(page);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  tilesShown(host, n);
  act(() => root.unmount());
  host.remove();
}

for (const n of [20, 500]) {
  describe(`opening a scene of ${n} cells, to the first tiles`, () => {
    bench("from the cache", () => fromCache(n), { setup: () => localStorage.clear() });
    bench("from the service", () => fromService(n));
  });
}
