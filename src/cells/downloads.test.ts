import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Cell } from "../lib/types";
import { downloadFileName, downloadPdf, downloadSpreadsheet, OBJECT_URL_LIFETIME_MS } from "./downloads";

const DAY = new Date(2026, 2, 7, 23, 30);

describe("downloadFileName", () => {
  it.each([
    ["Q3: plan / budget", "csv", "Q3 plan budget 2026-03-07.csv"],
    ['a\\b*c?"d<e>f|g', "pdf", "a b c d e f g 2026-03-07.pdf"],
    ["  spaced \t out  ", "xlsx", "spaced out 2026-03-07.xlsx"],
    ["///", "pdf", "Cell 2026-03-07.pdf"],
    ["", "csv", "Cell 2026-03-07.csv"],
  ] as const)("%j as %s", (name, kind, expected) => {
    expect(downloadFileName(name, kind, DAY)).toBe(expected);
  });
});

describe("downloads", () => {
  const cell: Cell = { id: "ast/1", type: "tovrel/table", name: "Budget: Q3" };
  const settings = { serverBaseUrl: "http://svc", authToken: "tok" };
  let saved: { href: string; download: string }[];
  let revoke: ReturnType<typeof vi.fn<(url: string) => void>>;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    saved = [];
    URL.createObjectURL = vi.fn(() => "blob:one");
    revoke = vi.fn<(url: string) => void>();
    URL.revokeObjectURL = revoke;
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      saved.push({ href: this.href, download: this.download });
    });
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    ["text/csv; charset=utf-8", "csv"],
    ["TEXT/CSV", "csv"],
    ["application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"],
    ["", "xlsx"],
  ])("saves an export of type %j as %s", async (type, kind) => {
    const fetch = vi.fn((_url: string, _init: RequestInit) => Promise.resolve(new Response("a,b", { headers: type ? { "Content-Type": type } : {} })));
    vi.stubGlobal("fetch", fetch);
    await downloadSpreadsheet(settings, cell);
    expect(fetch.mock.calls[0][0]).toBe("http://svc/api/views/ast%2F1/export");
    expect(fetch.mock.calls[0][1]).toEqual({ headers: { Authorization: "Bearer tok" } });
    expect(saved[0].download).toMatch(new RegExp(`^Budget Q3 \\d{4}-\\d{2}-\\d{2}\\.${kind}$`));
    expect(document.querySelector("a[download]")).toBeNull();
  });

  it("releases the saved file's address only after a minute", async () => {
    vi.stubGlobal("fetch", () => Promise.resolve(new Response("%PDF")));
    await downloadPdf({ serverBaseUrl: "http://svc" }, cell);
    expect(saved[0].download).toMatch(/\.pdf$/);
    vi.advanceTimersByTime(OBJECT_URL_LIFETIME_MS - 1);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith("blob:one");
  });

  it.each([
    [JSON.stringify({ error: "Too many pages" }), 422, "Too many pages"],
    [JSON.stringify({ error: 5 }), 500, "The server answered 500"],
    ["<html>bad gateway</html>", 502, "The server answered 502"],
  ])("fails with the service's reason: %s", async (body, status, message) => {
    const fetch = vi.fn((_url: string, _init: RequestInit) => Promise.resolve(new Response(body, { status })));
    vi.stubGlobal("fetch", fetch);
    await expect(downloadPdf({ serverBaseUrl: "http://svc", authToken: null }, cell)).rejects.toThrow(message);
    expect(fetch.mock.calls[0][1]).toEqual({ headers: {} });
    expect(saved).toHaveLength(0);
  });
});
