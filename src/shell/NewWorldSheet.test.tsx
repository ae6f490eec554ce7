import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setServerBase, setSessionToken } from "../lib/server";
import { jsonResponse } from "../lib/testSupport";
import { NewWorldSheet } from "./NewWorldSheet";

let calls: { path: string; body: unknown }[];
let createAnswer: () => Response;

beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  setServerBase("http://svc.test");
  setSessionToken("T");
  calls = [];
  createAnswer = () => jsonResponse({ id: "scn_new", name: "Research Lab", slug: "research-lab", parent_id: null });
  vi.stubGlobal(
    "fetch",
    vi.fn((input: RequestInfo | URL, init: RequestInit = {}) => {
      const path = new URL(input instanceof Request ? input.url : input).pathname;
      calls.push({ path, body: typeof init.body === "string" ? JSON.parse(init.body) : null });
      if (path === "/api/suggest-icon") return Promise.resolve(jsonResponse({ icon: "flask", tint: "#30c7c4" }));
      return Promise.resolve(createAnswer());
    }),
  );
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const suggestions = () => calls.filter((c) => c.path === "/api/suggest-icon");

describe("NewWorldSheet", () => {
  it("asks for an icon once, 500 ms after the last key, and never for one character", async () => {
    render(<NewWorldSheet open onClose={() => undefined} onCreated={() => undefined} />);
    const field = screen.getByPlaceholderText("World name");
    fireEvent.change(field, { target: { value: "R" } });
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(suggestions()).toHaveLength(0);
    for (const text of ["Re", "Res", "Research Lab"]) {
      fireEvent.change(field, { target: { value: text } });
      await act(() => vi.advanceTimersByTimeAsync(200));
    }
    expect(suggestions()).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(suggestions()).toEqual([{ path: "/api/suggest-icon", body: { name: "Research Lab", type: "organization" } }]);

    fireEvent.click(screen.getByRole("button", { name: "Create world" }));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(calls.at(-1)).toEqual({ path: "/api/worlds", body: { name: "Research Lab", iconName: "flask", tint: "#30c7c4" } });
  });

  it("keeps the chosen glyph once clicked, and shows the service's refusal", async () => {
    createAnswer = () => jsonResponse({ error: "name taken" }, { status: 400 });
    const onCreated = vi.fn();
    render(<NewWorldSheet open onClose={() => undefined} onCreated={onCreated} />);
    fireEvent.click(screen.getByRole("button", { name: "Icon and color" }));
    fireEvent.change(screen.getByPlaceholderText("World name"), { target: { value: "Acme" } });
    await act(() => vi.advanceTimersByTimeAsync(600));
    expect(suggestions()).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Create world" })).toBeEnabled();
    fireEvent.submit(screen.getByPlaceholderText("World name").closest("form")!);
    expect(await screen.findByText("name taken")).toBeInTheDocument();
    expect(calls.at(-1)?.body).toEqual({ name: "Acme", iconName: "building.2" });
    expect(onCreated).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Create world" })).toBeEnabled();
  });
});
