import { describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import type { Cell } from "../lib/types";
import { CellContext, type CellContextValue } from "./CellContext";
import type { Anchor } from "../conversationModel/anchors";
import { TileFrame } from "./TileFrame";

const table: Cell = { id: "ast_t", type: "tovrel/table", name: "Milestones" };

function renderTile(cell: Cell, context: CellContextValue, props: Partial<Parameters<typeof TileFrame>[0]> = {}) {
  const utils = render(
    <CellContext.Provider value={{ serverBaseUrl: "https://svc.test", authToken: "T", ...context }}>
      <TileFrame asset={cell} size="medium" {...props} />
    </CellContext.Provider>,
  );
  const frame = utils.container.querySelector("iframe")!;
  const send = (data: unknown, source: MessageEventSource | null = frame.contentWindow, origin = "null") =>
    act(() => {
      window.dispatchEvent(new MessageEvent("message", { data, source, origin }));
    });
  return { ...utils, frame, send };
}

describe("TileFrame", () => {
  it("frames the render address for tiles in a sandbox without same-origin", () => {
    const { frame } = renderTile(table, {});
    expect(frame.getAttribute("src")).toBe("https://svc.test/api/widgets/ast_t/render?token=T&cell=tile");
    expect(frame.getAttribute("sandbox")).not.toContain("allow-same-origin");
    expect(frame).toHaveAttribute("referrerpolicy", "no-referrer");
    expect(screen.getByRole("button", { name: "Milestones" })).toHaveClass("wt-webview-tap");
  });

  it("opens only web addresses a frame asks for, and only from that frame's window", () => {
    const openLink = vi.fn();
    const { send } = renderTile(table, { openLink });
    send({ type: "tovrel:navigate", url: "javascript:alert(1)" });
    send({ type: "tovrel:navigate", url: " JAVASCRIPT:alert(1)" });
    send({ type: "tovrel:navigate", url: "data:text/html,x" });
    send({ type: "tovrel:navigate", url: 42 });
    send({ type: "tovrel:navigate", url: "https://a.test/x" }, window);
    send({ type: "tovrel:navigate", url: "https://a.test/x" }, null);
    expect(openLink).not.toHaveBeenCalled();
    send({ type: "tovrel:navigate", url: "https://a.test/x" });
    expect(openLink).toHaveBeenCalledWith("https://a.test/x");
  });

  it("leaves navigation to a page made outside", () => {
    const openLink = vi.fn();
    const { send } = renderTile({ ...table, fields: JSON.stringify({ made_outside: true }) }, { openLink });
    send({ type: "tovrel:navigate", url: "https://a.test/x" });
    expect(openLink).not.toHaveBeenCalled();
  });

  it("turns anchor taps into the cell's anchors", () => {
    const toggled: Anchor[] = [];
    const { send } = renderTile(table, {}, { selectMode: true, onToggleAnchor: (anchor) => toggled.push(anchor) });
    expect(screen.queryByRole("button")).toBeNull();
    send({ type: "tovrel:anchorTap", anchor: "row-2", targetAssetId: "ast_x" });
    send({ type: "tovrel:anchorTap", anchor: "row-3", target_asset_id: "" });
    send({ type: "tovrel:anchorTap" });
    expect(toggled).toEqual([
      { asset_id: "ast_t", anchor: "row-2", target_asset_id: "ast_x" },
      { asset_id: "ast_t", anchor: "row-3" },
      { asset_id: "ast_t" },
    ]);
  });

  it("tells the page its mode, the cell's anchors and language at load, and again when they change", () => {
    const anchors: Anchor[] = [
      { asset_id: "ast_t", anchor: "row-1", name: "First" },
      { asset_id: "ast_t", anchor: "row-2" },
      { asset_id: "ast_t" },
      { asset_id: "ast_other", anchor: "x" },
    ];
    const { frame, rerender, container } = renderTile(table, { openLink: vi.fn() }, { anchors });
    const posted = vi.spyOn(frame.contentWindow!, "postMessage");
    fireEvent.load(frame);
    expect(frame).toHaveClass("painted");
    expect(container.querySelector(".wt-webview-loading")).toBeNull();
    expect(posted.mock.calls.map(([message]) => message as unknown)).toEqual(
      expect.arrayContaining([
        { type: "tovrel:links", navigate: true },
        { type: "tovrel:setMode", on: false },
        { type: "tovrel:setSelected", list: [{ anchor: "row-1", label: "First" }, { anchor: "row-2", label: "" }] },
        { type: "tovrel:setTranslate", lang: null },
      ]),
    );
    posted.mockClear();
    rerender(
      <CellContext.Provider value={{ serverBaseUrl: "https://svc.test", authToken: "T", openLink: vi.fn() }}>
        <TileFrame asset={table} size="medium" anchors={anchors} selectMode />
      </CellContext.Provider>,
    );
    expect(posted.mock.calls.map(([message]) => message as unknown)).toEqual([{ type: "tovrel:setMode", on: true }]);
  });

  it("lets an interactive tile's page take the pointer, with an expand button that opens the cell", () => {
    const onClick = vi.fn();
    const { container } = renderTile({ ...table, view_config: { interactive: true } }, {}, { onClick });
    expect(container.querySelector(".wt-webview-wrap")).toHaveClass("interactive");
    fireEvent.click(screen.getByRole("button", { name: "Expand widget" }));
    expect(onClick).toHaveBeenCalledOnce();
    expect(container.querySelector(".wt-webview-tap")).toBeNull();
  });
});
