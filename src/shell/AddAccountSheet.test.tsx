import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { jsonResponse } from "../lib/testSupport";
import { AddAccountSheet } from "./AddAccountSheet";

vi.mock("../lib/navigation", () => ({ openLocation: vi.fn(), replaceLocation: vi.fn() }));

describe("AddAccountSheet", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("checks the server while busy and shows why it failed", async () => {
    let answer: (res: Response) => void = () => {};
    vi.stubGlobal("fetch", () => new Promise<Response>((resolve) => (answer = resolve)));
    render(<AddAccountSheet open offerTovrelCloud={false} onClose={() => {}} />);
    const field = screen.getByLabelText("Server");
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("placeholder", "Your server's address");
    // Text queries: role queries over the whole sheet are slow enough to time out on a busy machine.
    fireEvent.click(screen.getByText("Continue"));
    expect(await screen.findByText("Enter a server's address")).toHaveAttribute("role", "alert");

    fireEvent.change(field, { target: { value: "box:9" } });
    fireEvent.click(screen.getByText("Continue"));
    expect(screen.getByText("Checking…")).toBeDisabled();
    answer(jsonResponse({ status: "down" }));
    expect(await screen.findByText("No Tovrel server answers at box:9")).toHaveAttribute("role", "alert");
    expect(screen.getByText("Continue")).toBeEnabled();
  });
});
