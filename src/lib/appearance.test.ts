import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostRefusal } from "./testSupport";

// A system colour scheme the test can switch, as the media query reports it.
function fakeSystemScheme(dark: boolean) {
  const listeners = new Set<() => void>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
  };
  vi.stubGlobal("matchMedia", (text: string) => {
    expect(text).toBe("(prefers-color-scheme: dark)");
    return query;
  });
  return {
    set(next: boolean) {
      dark = next;
      for (const listener of listeners) listener();
    },
  };
}

const theme = () => document.documentElement.getAttribute("data-theme");

describe("the page's boot script", () => {
  const html = readFileSync(resolve(process.cwd(), "index.html"), "utf8");
  const source = readFileSync(resolve(process.cwd(), "public/appearance.js"), "utf8");
  // The subject is the page's own boot script, so the test runs it as the page would.
  // eslint-disable-next-line @typescript-eslint/no-implied-eval
  const bootScript = new Function(source) as () => void;
  const boot = () => bootScript();

  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["nothing stored, dark system", null, true, "dark"],
    ["nothing stored, light system", null, false, "light"],
    ["light chosen on a dark system", "light", true, "light"],
    ["dark chosen on a light system", "dark", false, "dark"],
    ["an unknown value follows the system", "purple", true, "dark"],
    ["an empty value follows the system", "", false, "light"],
  ])("%s -> %s", (_name, stored, systemDark, expected) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem("tovrel_appearance", stored);
    fakeSystemScheme(systemDark);
    boot();
    expect(theme()).toBe(expected);
  });

  it("counts a storage that throws as the system choice", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("denied");
      },
    });
    fakeSystemScheme(true);
    boot();
    expect(theme()).toBe("dark");
  });

  it("runs before the client's script, blocking, from the page's own origin", () => {
    const tag = '<script src="/appearance.js"></script>';
    expect(html).toContain(tag);
    expect(html.indexOf(tag)).toBeLessThan(html.indexOf('type="module"'));
    expect(html).not.toMatch(/<script>/);
  });
});

describe("the appearance store", () => {
  let invoke: ReturnType<typeof vi.fn<(name: string, args?: Record<string, unknown>) => Promise<unknown>>>;
  beforeEach(() => {
    vi.resetModules();
    localStorage.clear();
    invoke = vi.fn(() => Promise.resolve(null));
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    delete window.__TOVREL_HOST__;
  });

  it("follows the system while the choice is system, and tells the window in the host", async () => {
    const system = fakeSystemScheme(true);
    window.__TOVREL_HOST__ = { invoke };
    const store = await import("./appearance");
    store.initAppearance();
    expect(theme()).toBe("dark");
    expect(invoke).toHaveBeenLastCalledWith("plugin:window|set_theme", { label: "main", value: null });

    store.setAppearance("light");
    expect(localStorage.getItem("tovrel_appearance")).toBe("light");
    expect(theme()).toBe("light");
    expect(invoke).toHaveBeenLastCalledWith("plugin:window|set_theme", { label: "main", value: "light" });
    system.set(true);
    expect(theme()).toBe("light");

    store.setAppearance("system");
    expect(invoke).toHaveBeenLastCalledWith("plugin:window|set_theme", { label: "main", value: null });
    expect(store.getResolvedTheme()).toBe("dark");
    system.set(false);
    expect(theme()).toBe("light");
    expect(store.getResolvedTheme()).toBe("light");
  });

  it("logs a failed window theme and still switches the page; a browser asks no host", async () => {
    fakeSystemScheme(false);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    window.__TOVREL_HOST__ = { invoke: vi.fn(() => hostRefusal("no window")) };
    const store = await import("./appearance");
    store.setAppearance("dark");
    expect(theme()).toBe("dark");
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith(expect.stringContaining("[appearance]"), "no window"));
    delete window.__TOVREL_HOST__;
    store.setAppearance("light");
    expect(theme()).toBe("light");
    error.mockRestore();
  });
});
