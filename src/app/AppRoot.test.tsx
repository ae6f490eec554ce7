import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { AppRoot } from "./AppRoot";
import { PUBLIC_DATA_ELEMENT, PUBLIC_GLOBAL } from "../lib/contentPolicy";
import { ErrorBoundary } from "./ErrorBoundary";
import { getSessionToken, setSessionToken } from "../lib/server";

vi.mock("./SignedInApp", () => ({ SignedInApp: () => <p>signed-in client</p> }));

describe("root selection", () => {
  beforeEach(() => localStorage.clear());
  afterEach(() => {
    document.getElementById(PUBLIC_DATA_ELEMENT)?.remove();
    document.getElementById(PUBLIC_GLOBAL)?.remove();
    delete (window as unknown as Record<string, unknown>)[PUBLIC_GLOBAL];
  });

  const carryInElement = (data: unknown) => {
    const element = document.createElement("script");
    element.type = "application/json";
    element.id = PUBLIC_DATA_ELEMENT;
    element.textContent = JSON.stringify(data);
    document.head.append(element);
  };

  // Before the demo: the demo's fence stays up for the rest of the page's life.
  it("shows a server-rendered public scene first and stops sending the stored token", () => {
    setSessionToken("T");
    window.history.replaceState({}, "", "/share/scene/scn_1/tok?v2chat=scn_1");
    carryInElement({ id: "scn_1", name: "Shared board", assets: [] });
    expect(getSessionToken()).toBe("T");
    render(<AppRoot />);
    expect(screen.getByRole("heading", { name: "Shared board" })).toBeInTheDocument();
    expect(getSessionToken()).toBeNull();
  });

  it("takes the scene from the global the service's page set, ahead of an element, and never from a named element", () => {
    window.history.replaceState({}, "", "/share/scene/scn_1/tok");
    (window as unknown as Record<string, unknown>)[PUBLIC_GLOBAL] = { id: "scn_1", name: "From the page global", assets: [] };
    carryInElement({ id: "scn_1", name: "From the element", assets: [] });
    const shown = render(<AppRoot />);
    expect(screen.getByRole("heading", { name: "From the page global" })).toBeInTheDocument();
    expect(getSessionToken()).toBeNull();
    shown.unmount();

    // A browser shows an element named like the global as a property of the window (jsdom does
    // not, so it is put there by hand); it is not the page's data.
    document.getElementById(PUBLIC_DATA_ELEMENT)?.remove();
    const named = document.createElement("a");
    named.id = PUBLIC_GLOBAL;
    document.body.append(named);
    (window as unknown as Record<string, unknown>)[PUBLIC_GLOBAL] = named;
    window.history.replaceState({}, "", "/home");
    render(<AppRoot />);
    expect(screen.getByText("signed-in client")).toBeInTheDocument();
  });

  it("shows the conversation page for v2chat, the demo for demo=1, else the signed-in client", () => {
    window.history.replaceState({}, "", "/?v2chat=scn_1&demo=1");
    const chat = render(<AppRoot />);
    expect(screen.getByRole("main")).toHaveClass("v2chat-root");
    expect(screen.getByPlaceholderText("Ask Tovrel…")).toBeInTheDocument();
    chat.unmount();

    window.history.replaceState({}, "", "/?demo=1");
    const demo = render(<AppRoot />);
    expect(screen.getByRole("heading", { name: "Tovrel itself" })).toBeInTheDocument();
    demo.unmount();

    window.history.replaceState({}, "", "/?demo=yes");
    render(<AppRoot />);
    expect(screen.getByText("signed-in client")).toBeInTheDocument();
  });
});

describe("ErrorBoundary", () => {
  it("shows the error with its stack and renders the children again on Retry", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let broken = true;
    function Fragile() {
      if (broken) throw new Error("kaboom");
      return <p>recovered</p>;
    }
    render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something broke while rendering.")).toBeInTheDocument();
    expect(screen.getByText("kaboom")).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith("[ErrorBoundary]", expect.any(Error), expect.any(String));
    broken = false;
    await userEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(screen.getByText("recovered")).toBeInTheDocument();
    vi.restoreAllMocks();
  });
});
