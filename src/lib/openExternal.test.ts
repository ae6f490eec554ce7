import { afterEach, expect, it, vi } from "vitest";
import { openExternal } from "./openExternal";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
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

const SIGN_IN = "https://svc.test/auth/github?orgId=org_1&token=sess_secret&client=web";
const REFUSAL = `Not allowed to open url ${SIGN_IN}`;

// The host's refusal quotes the address it refused, so the log may repeat it only when no token rides in it.
it.each<[string, { carriesToken?: boolean }, unknown[]]>([
  ["an address carrying a token logs our own words alone", { carriesToken: true }, ["[openExternal] could not open the sign-in page"]],
  ["a plain link logs the host's refusal", {}, ["[openExternal] could not open the link:", REFUSAL]],
])("when the host refuses, %s", async (_name, options, logged) => {
  const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
  // The bridge rejects with the host's error text, not an Error.
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
  window.__TOVREL_HOST__ = { invoke: () => Promise.reject(REFUSAL) };
  await openExternal(SIGN_IN, options);
  expect(error.mock.calls).toEqual([logged]);
});
