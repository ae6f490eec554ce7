import { render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { openAppLink } from "../lib/addresses";
import { PublicScenePage } from "./PublicScenePage";

const data = {
  id: "scn_1",
  name: "Board",
  assets: [
    { id: "ast_a", type: "tovrel/note", name: "Alpha", viewConfig: { widget_size: 4, widget_rows: 2, sort_order: 0 } },
    { id: "ast_b", type: "tovrel/note", name: "Beta", viewConfig: { widget_size: 4, widget_rows: 2, sort_order: 1 } },
  ],
};

afterEach(() => {
  vi.unstubAllGlobals();
  window.history.replaceState({}, "", "/");
});

describe("the share page's link context", () => {
  it("on a share path, a link resolves through that share and opens its cell here; leaving removes the context", async () => {
    window.history.replaceState({}, "", "/share/scene/scn_1/tok%2F1");
    const fetch = vi.fn((url: string) => {
      void url;
      return Promise.resolve(new Response(JSON.stringify({ asset_id: "ast_b" }), { status: 200 }));
    });
    vi.stubGlobal("fetch", fetch);
    vi.stubGlobal("open", vi.fn());
    const { unmount } = render(<PublicScenePage data={data} />);
    await openAppLink("/ast_b");
    expect(fetch.mock.calls[0][0]).toMatch(/\/api\/share\/scene\/scn_1\/tok%2F1\/address\?ref=ast_b$/);
    await waitFor(() => expect(screen.getByRole("dialog", { name: "Beta" })).toBeInTheDocument());

    unmount();
    fetch.mockClear();
    await openAppLink("/ast_b");
    expect(fetch.mock.calls.some(([url]) => url.includes("/api/share/"))).toBe(false);
  });

  it("under any other path registers nothing", async () => {
    window.history.replaceState({}, "", "/embed/scn_1");
    const fetch = vi.fn(() => Promise.resolve(new Response("{}", { status: 404 })));
    vi.stubGlobal("fetch", fetch);
    vi.stubGlobal("open", vi.fn());
    render(<PublicScenePage data={data} />);
    expect(screen.getByRole("heading", { name: "Board" })).toBeInTheDocument();
    await openAppLink("/ast_b");
    expect(fetch.mock.calls.map((call) => String((call as unknown[])[0])).filter((url) => url.includes("/api/share/"))).toEqual([]);
  });
});
