import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { Scene } from "../lib/types";
import { deferred } from "../lib/testSupport";

const api = vi.hoisted(() => ({
  update: vi.fn(),
  publicAddress: vi.fn(),
  brand: vi.fn(),
  members: vi.fn(),
  usage: vi.fn(),
  toReview: vi.fn(),
}));

vi.mock("../lib/api/scenes", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/scenes")>();
  return { ...real, scenesApi: { ...real.scenesApi, update: api.update, publicAddress: api.publicAddress } };
});
vi.mock("../lib/api/cells", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/cells")>();
  return { ...real, brandApi: { ...real.brandApi, get: api.brand } };
});
vi.mock("../lib/api/people", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/people")>();
  return { ...real, membersApi: { ...real.membersApi, list: api.members } };
});
vi.mock("../lib/api/search", async (importOriginal) => {
  const real = await importOriginal<typeof import("../lib/api/search")>();
  return { ...real, usageApi: { fetch: api.usage }, iconsApi: { ...real.iconsApi, toReview: api.toReview } };
});

const { SceneSettingsSheet } = await import("./SceneSettingsSheet");
const { ContextMenuProvider } = await import("../ui/ContextMenuProvider");

const base: Scene = {
  id: "scn_launch",
  name: "Launch",
  slug: "launch",
  parent_id: "w_acme",
  settings: { requireApproval: true, approvalRules: [{ tool: "send_mail" }, { kept: "by another client" }, { tool: "exec", prefix: "git" }] },
};

function open(scene: Scene, section: string, extra: Partial<Parameters<typeof SceneSettingsSheet>[0]> = {}) {
  const onUpdated = vi.fn();
  const onClose = vi.fn();
  const view = render(
    <ContextMenuProvider>
      <SceneSettingsSheet scene={scene} section={section} onSection={() => undefined} onClose={onClose} onUpdated={onUpdated} {...extra} />
    </ContextMenuProvider>,
  );
  return { onUpdated, onClose, view };
}

const sent = () => api.update.mock.calls.map((call) => call[1] as Record<string, unknown>);

beforeEach(() => {
  window.history.replaceState(null, "", "/acme/launch?settings=general");
  api.update.mockImplementation((_id: string, body: Record<string, unknown>) => Promise.resolve({ ...base, ...body }));
  api.publicAddress.mockRejectedValue(new Error("none"));
  api.brand.mockResolvedValue({ look: { tokens: { "--brand-accent": "#3366ff", "--brand-accent-dark": "url(x)" } } });
  api.members.mockResolvedValue([{ id: 1 }, { id: 2 }]);
  api.usage.mockResolvedValue({ totals: { estimatedCost: 1234.4 } });
  api.toReview.mockResolvedValue({ drawings: [{ status: "staged" }, { status: "valid" }, { status: "staged" }] });
});
afterEach(() => vi.resetAllMocks());

describe("General", () => {
  it("sends nothing for a blank or unchanged name, and the trimmed name otherwise", async () => {
    const { onUpdated } = open(base, "general");
    const name = screen.getByRole("textbox", { name: "Scene name" });
    for (const typed of ["   ", "Launch", "  Launch  "]) {
      fireEvent.focus(name);
      fireEvent.change(name, { target: { value: typed } });
      fireEvent.blur(name);
    }
    expect(api.update).not.toHaveBeenCalled();
    expect(name).toHaveValue("Launch");
    fireEvent.focus(name);
    fireEvent.change(name, { target: { value: "  Launch 2 " } });
    fireEvent.keyDown(name, { key: "Enter" });
    fireEvent.blur(name);
    await waitFor(() => expect(onUpdated).toHaveBeenCalled());
    expect(sent()).toEqual([{ name: "Launch 2" }]);
  });

  it("Escape puts the saved name back, and neither the blur saves nor the sheet closes", () => {
    const { onClose } = open(base, "general");
    const name = screen.getByRole("textbox", { name: "Scene name" });
    name.focus();
    fireEvent.focus(name);
    fireEvent.change(name, { target: { value: "Half typed" } });
    fireEvent.keyDown(name, { key: "Escape" });
    expect(name).toHaveValue("Launch");
    expect(document.activeElement).not.toBe(name);
    expect(api.update).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
  });

  it("saves a cleaned handle, takes the answer's slug and follows it in the address bar", async () => {
    api.update.mockResolvedValueOnce({ ...base, slug: "q3-board-2" });
    open(base, "general");
    const handle = screen.getByRole("textbox", { name: "Scene handle" });
    fireEvent.focus(handle);
    fireEvent.change(handle, { target: { value: "  Q3   Board " } });
    fireEvent.blur(handle);
    await waitFor(() => expect(handle).toHaveValue("q3-board-2"));
    expect(sent()).toEqual([{ slug: "q3-board" }]);
    expect(window.location.pathname).toBe("/acme/q3-board-2");
    expect(window.location.search).toBe("?settings=general");
  });
});

describe("saves", () => {
  it("runs two quick settings changes one after the other, the second on the first's answer", async () => {
    const first = deferred<Scene>();
    api.update.mockImplementationOnce(() => first.promise);
    open(base, "approvals");
    fireEvent.click(screen.getByRole("switch", { name: "Ask before actions run" }));
    fireEvent.click(screen.getByRole("button", { name: "Remove rule 1" }));
    await waitFor(() => expect(api.update).toHaveBeenCalledTimes(1));
    await act(() => Promise.resolve());
    expect(api.update).toHaveBeenCalledTimes(1);
    first.resolve({ ...base, settings: { ...base.settings, requireApproval: false, theme: "kept" } });
    await waitFor(() => expect(api.update).toHaveBeenCalledTimes(2));
    expect(sent()[1]).toEqual({
      settings: { requireApproval: false, theme: "kept", approvalRules: [{ kept: "by another client" }, { tool: "exec", prefix: "git" }] },
    });
    expect(screen.getAllByRole("button", { name: /^Remove rule/ })).toHaveLength(1);
  });

  it.each([
    ["members", "Everyone in the world can open it", true],
    ["approvals", "Ask before actions run", true],
    ["general", "Job completion alerts", true],
  ])("a refused %s switch moves back and shows the error", async (section, title, was) => {
    api.update.mockRejectedValueOnce(new Error(JSON.stringify({ error: "Only admins can change this" })));
    open(base, section);
    const toggle = screen.getByRole("switch", { name: title });
    expect(toggle).toHaveAttribute("aria-checked", String(was));
    fireEvent.click(toggle);
    expect(toggle).toHaveAttribute("aria-checked", String(!was));
    expect(await screen.findByRole("alert")).toHaveTextContent("Only admins can change this");
    expect(toggle).toHaveAttribute("aria-checked", String(was));
  });

  it("a refused removal brings the rule back", async () => {
    api.update.mockRejectedValueOnce(new Error("offline"));
    open(base, "approvals");
    fireEvent.click(screen.getByRole("button", { name: "Remove rule 2" }));
    expect(screen.queryByRole("button", { name: "Remove rule 2" })).toBeNull();
    expect(await screen.findByRole("alert")).toHaveTextContent("offline");
    expect(screen.getByRole("button", { name: "Remove rule 2" })).toBeInTheDocument();
  });
});

describe("navigation", () => {
  const nav = () => within(screen.getByRole("navigation", { name: "Settings sections" }));

  it("shows the glance values and offers icons only to a world whose review list answered", async () => {
    open(base, "general");
    await waitFor(() => expect(nav().getByRole("button", { name: /Usage/ })).toHaveTextContent("$1,234"));
    expect(nav().getByRole("button", { name: /Members/ })).toHaveTextContent("2");
    expect(nav().getByRole("button", { name: /Approvals/ })).toHaveTextContent("On");
    expect(nav().queryByRole("button", { name: /Icons/ })).toBeNull();
    // The dark token is a url(), so the light one serves; nothing else reaches the style.
    expect(document.querySelector(".settings-body")?.getAttribute("style")).toContain("--settings-mark: #3366ff");
    expect(api.toReview).not.toHaveBeenCalled();
  });

  it.each([
    [true, "2"],
    [false, null],
  ])("a world's icons entry when the review read answers: %s", async (answers, count) => {
    if (!answers) api.toReview.mockRejectedValue(new Error("no"));
    open({ ...base, id: "w_acme", parent_id: null }, "general", { isWorld: true });
    await waitFor(() => expect(nav().getByRole("button", { name: /Usage/ })).toHaveTextContent("$1,234"));
    if (count) expect(nav().getByRole("button", { name: /Icons/ })).toHaveTextContent(count);
    else expect(nav().queryByRole("button", { name: /Icons/ })).toBeNull();
  });
});
