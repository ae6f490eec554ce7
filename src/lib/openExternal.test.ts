import { afterEach, expect, it, vi } from "vitest";
import { openExternal } from "./openExternal";

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__TOVREL_HOST__;
});

it.each([
  ["https://example.test/a?b#c", "https://example.test/a?b#c"],
  ["http://example.test/", "http://example.test/"],
  ["mailto:ada@example.test", "mailto:ada@example.test"],
  ["javascript:alert(1)", null],
  ["file:///etc/passwd", null],
  ["tovrel://localhost/index.html", null],
  ["data:text/html,hi", null],
])("opens %s in a browser as %s", async (url, opened) => {
  const open = vi.fn();
  vi.stubGlobal("open", open);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  await openExternal(url);
  if (opened) expect(open).toHaveBeenCalledWith(opened, "_blank", "noopener,noreferrer");
  else expect(open).not.toHaveBeenCalled();
});

it("hands links to the host's opener inside the host", async () => {
  const invoke = vi.fn(() => Promise.resolve(null));
  const open = vi.fn();
  vi.stubGlobal("open", open);
  window.__TOVREL_HOST__ = { invoke };
  await openExternal("https://example.test/");
  await openExternal("javascript:alert(1)");
  expect(invoke).toHaveBeenCalledTimes(1);
  expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: "https://example.test/" });
  expect(open).not.toHaveBeenCalled();
});
