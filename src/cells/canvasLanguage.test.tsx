import { beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";

// The store reads storage once when the module loads, so each test loads a fresh copy.
async function freshStore(stored: Record<string, string> = {}) {
  localStorage.clear();
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  vi.resetModules();
  return import("./canvasLanguage");
}

beforeEach(() => vi.unstubAllGlobals());

describe("canvas translation store", () => {
  it("reads malformed entries as none and stores base codes", async () => {
    const store = await freshStore({ "tovrel.canvas.overrides": "[1]", "tovrel.canvas.language": "pt-BR" });
    expect(store.effectiveLanguage("ast_1")).toBe("pt");
    expect(store.hasCanvasOverrides()).toBe(false);
    store.setGlobalLanguage("en_GB");
    expect(localStorage.getItem("tovrel.canvas.language")).toBe("en");
    store.setGlobalLanguage(null);
    expect(localStorage.getItem("tovrel.canvas.language")).toBeNull();
  });

  it("keeps a cell set to the original untranslated while a global language is set", async () => {
    const store = await freshStore({ "tovrel.canvas.language": "de" });
    const { result } = renderHook(() => store.useCanvasLanguage("ast_1"));
    expect(result.current[0]).toBe("de");
    act(() => result.current[1](null));
    expect(result.current[0]).toBeNull();
    expect(JSON.parse(localStorage.getItem("tovrel.canvas.overrides")!)).toEqual({ ast_1: "" });
    act(() => store.setGlobalLanguage("fr"));
    expect(result.current[0]).toBeNull();
    expect(store.effectiveLanguage("ast_2")).toBe("fr");

    act(() => store.clearCanvasOverrides());
    expect(result.current[0]).toBe("fr");
    expect(localStorage.getItem("tovrel.canvas.overrides")).toBeNull();
  });

  it("stores nothing when a cell's language is set to what it already is", async () => {
    const store = await freshStore({ "tovrel.canvas.language": "de" });
    store.setCellLanguage("ast_1", "de-AT");
    expect(store.hasCanvasOverrides()).toBe(false);
  });

  it("offers the browser's languages, then the service's, each once, fetched once per page", async () => {
    const store = await freshStore();
    const fetch = vi.fn(() => Promise.resolve(new Response(JSON.stringify({ languages: ["fr", "en", "deu", "x", "toolong", 5] }))));
    vi.stubGlobal("fetch", fetch);
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["en-US", "nl"]);
    const first = renderHook(() => store.useLanguageOptions("https://svc.test"));
    renderHook(() => store.useLanguageOptions("https://svc.test"));
    await act(async () => {});
    expect(first.result.current.map((option) => option.code)).toEqual(["en", "nl", "fr", "deu"]);
    expect(fetch).toHaveBeenCalledOnce();
    expect(fetch).toHaveBeenCalledWith("https://svc.test/widget/translate/languages");
    expect(JSON.parse(localStorage.getItem("tovrel.canvas.languages")!)).toEqual(["fr", "en", "deu"]);
    expect(store.languageName("zz")).toBe("ZZ");
  });

  it("sets the global language from its picker", async () => {
    const store = await freshStore({ "tovrel.canvas.languages": '["fr"]' });
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response("{}", { status: 500 }))));
    render(<store.CanvasLanguagePicker serverBaseUrl="https://svc.test" />);
    const picker = screen.getByRole("combobox", { name: "Translate canvases" });
    expect(picker).toHaveClass("canvas-language-picker");
    expect(picker).not.toHaveClass("active");
    expect(screen.getByRole("option", { name: "Original" })).toHaveValue("");
    fireEvent.change(picker, { target: { value: "fr" } });
    expect(store.effectiveLanguage(null)).toBe("fr");
    expect(picker).toHaveClass("active");
  });
});
