import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Cell } from "../lib/types";
import { CellMenu, type CellMenuActions } from "./CellMenu";

afterEach(() => vi.useRealTimers());

const table: Cell = {
  id: "ast_t",
  type: "tovrel/table",
  name: "Budget",
  updated_at: new Date().toISOString(),
  external_url: "https://sheets.test/b",
  layer_slug: "shared",
};
const noop = () => {};
const everything: CellMenuActions = {
  onOpen: noop,
  onDownloadPdf: () => Promise.resolve(),
  onDownloadData: () => Promise.resolve(),
  onShare: noop,
  onOpenHistory: noop,
  onShareByLink: noop,
  onTransferAsset: noop,
  transferTargets: [{ id: "scn_2", name: "Launch" }],
  onResize: noop,
  onMoveToEdge: noop,
  canMoveToTop: true,
  canMoveToBottom: false,
  onToggleHideTitle: noop,
  onToggleShareHidden: noop,
  onMoveLayer: noop,
  onRemove: noop,
};

function openMenu(cell: Cell, actions: CellMenuActions) {
  const view = render(<CellMenu asset={cell} currentSize="medium" actions={actions} />);
  fireEvent.click(screen.getByRole("button", { name: "More" }));
  return view;
}

const labels = () =>
  [...screen.getByRole("menu").querySelectorAll(".ctx-menu-item .ctx-menu-label, .ctx-menu-sep, .ctx-menu-section-label")].map((node) =>
    node.classList.contains("ctx-menu-sep") ? "—" : node.textContent,
  );

describe("CellMenu entries", () => {
  it("lists the full menu in its order", () => {
    openMenu(table, everything);
    expect(labels()).toEqual([
      "Updated just now",
      "Open full screen",
      "Download PDF",
      "Download spreadsheet",
      "Share…",
      "Open in Browser",
      "Copy Link",
      "—",
      "Version History",
      "Share by link",
      "Copy to Scene",
      "Move to Scene",
      "—",
      "Size",
      "—",
      "Move to Top",
      "—",
      "Hide Title",
      "—",
      "Move to Private (only you)",
      "Hide from Share Link",
      "—",
      "Remove from scene",
    ]);
    expect(screen.getByRole("button", { name: /medium/ }).className).toContain("active");
  });

  it("leaves the settings side's entries out of the short menu", () => {
    openMenu({ ...table, type: "tovrel/webview" }, { ...everything, onEditAsset: noop, onToggleInteractive: noop });
    expect(labels()).toEqual([
      "Open full screen",
      "Settings",
      "Download PDF",
      "Download spreadsheet",
      "Share…",
      "Copy Link",
      "Share by link",
      "—",
      "Size",
      "—",
      "Move to Top",
      "—",
      "Move to Private (only you)",
      "—",
      "Remove from scene",
    ]);
  });

  it("offers a web view's translation and interactivity only in the full menu, and never copies its own render address", () => {
    const web: Cell = { id: "ast_w", type: "webview", name: "Site", widget_data: { url: "https://app.test/api/widgets/ast_w/render" }, view_config: { interactive: true } };
    openMenu(web, { onToggleInteractive: noop });
    expect(screen.getByRole("menuitem", { name: /Translate/ })).toBeTruthy();
    expect(screen.getByRole("menuitemcheckbox", { name: /Interactive/ }).getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByText("Copy Link")).toBeNull();
    expect(screen.queryByText("Download spreadsheet")).toBeNull();
  });

  it.each([
    ["an account is never offered a public layer", { type: "google/account" }, ["Team", "Private"]],
    ["a cell whose layer value is null sits in the null destination whatever its slug", { layer_value: null, layer_slug: "team" }, ["Team", "Public", "Private"]],
    ["a cell in a layer by slug is not offered it again", { layer_slug: "team" }, ["Shared", "Public", "Private"]],
  ])("%s", (_label, over, expected) => {
    const destinations = [
      { value: null, kind: "shared", label: "Shared" },
      { value: "team", kind: "team", label: "Team" },
      { value: "pub", kind: "public", label: "Public", detail: "Anyone" },
      { value: "mine", kind: "personal", label: "Private" },
    ];
    const cell: Cell = { id: "ast_1", type: "tovrel/note", name: "N", ...over };
    openMenu(cell, { onMoveLayer: noop, layerDestinations: destinations });
    const group = screen.getByText("Move to");
    const items = [...group.parentElement!.querySelectorAll(".ctx-menu-item .ctx-menu-label")].map((n) => n.textContent);
    expect(items).toEqual(expected);
  });

  it("offers the share link's state and its commands once the cell is shared", () => {
    openMenu({ ...table, link_shared: true }, { onShareByLink: noop, onResetShareLink: noop, onUnshareLink: noop });
    expect(labels().slice(-3)).toEqual(["Anyone with the link", "Reset link", "Unshare"]);
    expect(screen.queryByText("Share by link")).toBeNull();
  });
});

describe("CellMenu behaviour", () => {
  it("closes first, then calls the handler with the cell", () => {
    const onRemove = vi.fn(() => expect(screen.queryByRole("menu")).toBeNull());
    openMenu(table, { onRemove });
    fireEvent.click(screen.getByRole("menuitem", { name: /Remove from scene/ }));
    expect(onRemove).toHaveBeenCalledWith(table);
  });

  it("keeps the menu open on a failed download, with the reason as its title, and closes on success", async () => {
    let fail = true;
    const onDownloadPdf = vi.fn(() => (fail ? Promise.reject(new Error("No printer")) : Promise.resolve()));
    openMenu(table, { onDownloadPdf });
    const entry = screen.getByRole("menuitem", { name: /Download PDF/ });
    await act(async () => {
      fireEvent.click(entry);
      await Promise.resolve();
    });
    expect(entry.textContent).toContain("Couldn't make the PDF");
    expect(entry.getAttribute("title")).toBe("No printer");
    fail = false;
    await act(async () => {
      fireEvent.click(entry);
      await Promise.resolve();
    });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("shows the download as working while it runs", () => {
    openMenu(table, { onDownloadData: () => new Promise(() => {}) });
    const entry = screen.getByRole("menuitem", { name: /Download spreadsheet/ });
    fireEvent.click(entry);
    expect(entry.textContent).toContain("Writing the spreadsheet…");
    expect((entry as HTMLButtonElement).disabled).toBe(true);
  });

  it("copies the outside address, says so for a moment and stays open", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.assign(navigator, { clipboard: { writeText } });
    openMenu(table, {});
    await act(async () => {
      fireEvent.click(screen.getByRole("menuitem", { name: /Copy Link/ }));
      await Promise.resolve();
    });
    expect(writeText).toHaveBeenCalledWith("https://sheets.test/b");
    expect(screen.getByRole("menuitem", { name: /Copied/ })).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1_200));
    expect(screen.getByRole("menuitem", { name: /Copy Link/ })).toBeTruthy();
  });

  it("is dismissed by a press outside or Escape, but not by a press inside the menu", () => {
    openMenu(table, everything);
    fireEvent.mouseDown(screen.getByRole("menu"));
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("opens from the tile's menu event and keeps a press on the button from reaching the tile", () => {
    const tilePress = vi.fn();
    const { container } = render(
      <div className="wt" onPointerDown={tilePress}>
        <CellMenu asset={table} currentSize="small" actions={everything} variant="tile" />
      </div>,
    );
    act(() => void container.querySelector(".wt")!.dispatchEvent(new CustomEvent("tovrel:open-asset-menu")));
    expect(within(screen.getByRole("menu")).getByText("Open full screen")).toBeTruthy();
    fireEvent.pointerDown(screen.getByRole("button", { name: "More" }));
    expect(tilePress).not.toHaveBeenCalled();
  });
});
