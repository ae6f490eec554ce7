import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { Cell } from "../lib/types";

const api = vi.hoisted(() => ({
  configFields: vi.fn(),
  fieldOptions: vi.fn(),
  update: vi.fn(),
  reach: vi.fn(),
  setLayer: vi.fn(),
  openExternal: vi.fn(),
}));

vi.mock("../lib/api/cells", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/cells")>();
  return {
    ...real,
    assetTypesApi: { configFields: api.configFields },
    cellsApi: { ...real.cellsApi, fieldOptions: api.fieldOptions, update: api.update, reach: api.reach },
  };
});
vi.mock("../lib/api/scenes", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/scenes")>();
  return { ...real, viewsApi: { ...real.viewsApi, setLayer: api.setLayer } };
});
vi.mock("../lib/openExternal", () => ({ openExternal: api.openExternal }));

const { CellSettings } = await import("./CellSettings");

const repoFields = { repo: "acme/site", token: "ghp_saved", note: "kept" };
const repo: Cell = {
  id: "ast_repo",
  type: "github/repository",
  name: "Site repo",
  fields: repoFields,
  updated_at: "2026-01-01T00:00:00Z",
  external_url: "https://code.example/acme/site",
};

function deferred<T = unknown>() {
  let settle!: { resolve: (value: T) => void; reject: (error: Error) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

beforeEach(() => {
  vi.stubGlobal("fetch", vi.fn(() => Promise.reject(new Error("offline"))));
  api.configFields.mockResolvedValue([
    { id: "repo", label: "Repository", type: { kind: "text" } },
    { id: "token", label: "Token", type: { kind: "secret" } },
  ]);
  api.fieldOptions.mockResolvedValue({});
  api.reach.mockRejectedValue(new Error("no reach"));
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.clearAllMocks();
});

const draw = (asset: Cell, extra: Partial<Parameters<typeof CellSettings>[0]> = {}) =>
  render(<CellSettings asset={asset} sceneId="scn_a" open onDone={() => {}} {...extra} />);

describe("CellSettings fields", () => {
  it("sends one save however often Enter is pressed, then builds on what it sent", async () => {
    const saving = deferred();
    api.update.mockReturnValueOnce(saving.promise);
    const onChanged = vi.fn();
    const view = draw(repo, { onChanged });
    const token = await screen.findByLabelText("Token");
    expect(token).toHaveValue("");
    expect(token).toHaveAttribute("placeholder", "Saved — type a new one to replace it");
    fireEvent.change(screen.getByLabelText("Repository"), { target: { value: "acme/app" } });
    fireEvent.change(screen.getByLabelText("Name"), { target: { value: " Site " } });
    fireEvent.keyDown(screen.getByLabelText("Name"), { key: "Enter" });
    fireEvent.keyDown(screen.getByLabelText("Name"), { key: "Enter" });
    expect(screen.getByRole("button", { name: "Saving…" })).toBeDisabled();
    expect(api.update).toHaveBeenCalledTimes(1);
    expect(api.update).toHaveBeenCalledWith("scn_a", "ast_repo", {
      name: "Site",
      fields: { repo: "acme/app", token: "ghp_saved", note: "kept" },
      commit: true,
    });
    saving.resolve({});
    await waitFor(() => expect(onChanged).toHaveBeenCalledTimes(1));
    // The cell has not come back yet: what was sent is the base, so nothing counts as changed.
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
    expect(screen.getByLabelText("Repository")).toHaveValue("acme/app");
    view.rerender(<CellSettings asset={{ ...repo, name: "Site", fields: { ...repoFields, repo: "acme/new" }, updated_at: "2026-01-02T00:00:00Z" }} sceneId="scn_a" open onDone={() => {}} />);
    fireEvent.change(screen.getByLabelText("Repository"), { target: { value: "acme/app" } });
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });

  it("shows the service's error and keeps what was typed", async () => {
    api.update.mockRejectedValueOnce(new Error('{"error":"Repository not found"}'));
    draw(repo);
    fireEvent.change(await screen.findByLabelText("Repository"), { target: { value: "acme/none" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Repository not found");
    expect(screen.getByLabelText("Repository")).toHaveValue("acme/none");
    expect(screen.getByRole("button", { name: "Save" })).toBeEnabled();
  });

  it("shows the name alone when the definitions cannot be had", async () => {
    api.configFields.mockRejectedValueOnce(new Error("down"));
    draw(repo);
    await waitFor(() => expect(api.configFields).toHaveBeenCalled());
    expect(screen.getByLabelText("Name")).toHaveValue("Site repo");
    expect(screen.queryByLabelText("Repository")).toBeNull();
  });
});

describe("CellSettings rows", () => {
  const actions = { onToggleShareHidden: vi.fn(), onShareByLink: vi.fn() };

  it.each([
    ["a shared cell", null, true],
    ["a cell private to someone", "private-usr_1", false],
  ])("%s: share-link row shown is %s", (_name, layer, shown) => {
    draw({ ...repo, layer_slug: layer }, { actions });
    expect(screen.queryByText("On the scene's share link") !== null).toBe(shown);
  });

  it("opens the share address through the desktop's opener", () => {
    draw(repo, { actions });
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(api.openExternal).toHaveBeenCalledWith("https://code.example/acme/site");
  });

  it("keeps the audience when the change is refused", async () => {
    api.setLayer.mockRejectedValueOnce(new Error('{"error":"Only the owner can share this account"}'));
    draw({ ...repo, type: "github/account", layer_slug: "private-usr_dev" });
    expect(screen.getByRole("button", { name: /Just me/ })).toHaveAttribute("aria-pressed", "true");
    fireEvent.click(screen.getByRole("button", { name: /Everyone/ }));
    expect(api.setLayer).toHaveBeenCalledWith("scn_a", "ast_repo", null);
    expect(await screen.findByText("Only the owner can share this account")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Just me/ })).toHaveAttribute("aria-pressed", "true");
  });
});
