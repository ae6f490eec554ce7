import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AssetSelectionBlock } from "./AssetSelectionBlock";

const brief = { data: { type: "document", content: "x" }, assetRef: { id: "ast_brief", type: "tovrel/note", name: "Launch brief", icon: "doc" } };
const nameless = { data: { type: "document" }, assetRef: { type: "tovrel/note", name: "" } };
const part = (assets: unknown[], title?: string) => ({ type: "asset_selection" as const, assets, ...(title ? { title } : {}) });

describe("AssetSelectionBlock", () => {
  it("draws nothing when no asset is whole, and drops the broken ones", () => {
    const { container, rerender } = render(<AssetSelectionBlock part={part([nameless, 3])} />);
    expect(container).toBeEmptyDOMElement();
    rerender(<AssetSelectionBlock part={part([nameless, brief], "Picked")} />);
    expect(container.querySelector(".tovrel-chat-asset-selection-head")?.textContent).toBe("Picked 1");
    expect(container.querySelector(".tovrel-chat-asset-chip")?.textContent).toContain("Launch brieftovrel/note");
  });

  it("with a cell renderer, shows each in tabs whose data is the selection as sent", () => {
    const renderAssetPreview = vi.fn((..._args: unknown[]) => <div>drawn cell</div>);
    render(<AssetSelectionBlock part={part([brief])} renderAssetPreview={renderAssetPreview} />);
    expect(screen.getByRole("tablist", { name: "Selected asset view" })).toBeInTheDocument();
    expect(screen.getByText("drawn cell")).toBeInTheDocument();
    expect(renderAssetPreview.mock.calls[0][2]).toMatchObject({ source: "input" });
    fireEvent.click(screen.getByRole("tab", { name: "Data" }));
    expect(screen.getByText("Input data")).toBeInTheDocument();
    expect(JSON.parse(document.querySelector(".tovrel-chat-json")!.textContent)).toMatchObject({ type: "asset_selection", asset: { assetRef: { id: "ast_brief" } } });
  });
});
