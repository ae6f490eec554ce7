import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { iconsApi } from "../lib/api/search";
import { DrawnIconReview, drawingLine, parseReviewWords, type IconDrawing } from "./DrawnIconReview";

const URL_A = "https://svc.example/icons/drawn/00000000000000aa.svg";

function drawing(over: Partial<IconDrawing> = {}): IconDrawing {
  return {
    id: "d1",
    url: URL_A,
    subject: "rocket",
    words: ["rocket"],
    status: "staged",
    drawnBy: "Ana",
    drawnAt: "2026-03-05T10:00:00Z",
    usedBy: 0,
    ...over,
  };
}

afterEach(() => vi.restoreAllMocks());

describe("review words and the drawing line", () => {
  it("stores the typed words lower-cased, trimmed, without empty pieces", () => {
    expect(parseReviewWords("Rocket, launch, ")).toEqual(["rocket", "launch"]);
    expect(parseReviewWords(" , ,")).toEqual([]);
  });

  it.each([
    [0, "Drawn for “rocket” by Ana · 5 Mar"],
    [1, "Drawn for “rocket” by Ana · 5 Mar · on 1 scene"],
    [2, "Drawn for “rocket” by Ana · 5 Mar · on 2 scenes"],
  ])("used by %i", (usedBy, line) => {
    expect(drawingLine(drawing({ usedBy }), "en-GB")).toBe(line);
  });

  it("leaves out an unknown drawer", () => {
    expect(drawingLine(drawing({ drawnBy: null }), "en-GB")).toBe("Drawn for “rocket” · 5 Mar");
  });
});

function serviceRefusal(text: string) {
  return new Error(JSON.stringify({ error: text }));
}

describe("DrawnIconReview", () => {
  it("groups by state in order, leaving empty groups without a heading", async () => {
    vi.spyOn(iconsApi, "toReview").mockResolvedValue({
      drawings: [drawing({ id: "a", status: "rejected" }), drawing({ id: "b" }), drawing({ id: "c" })],
    });
    render(<DrawnIconReview scene={{ id: "s1", tint: null }} />);
    const headings = await screen.findAllByRole("heading");
    expect(headings.map((h) => h.textContent)).toEqual(["Waiting · 2", "Rejected · 1"]);
  });

  it("accepting sends the words as typed and moves the row with the parsed words", async () => {
    vi.spyOn(iconsApi, "toReview").mockResolvedValue({ drawings: [drawing()] });
    const review = vi.spyOn(iconsApi, "review").mockResolvedValue({ ok: true });
    render(<DrawnIconReview scene={{ id: "s1", tint: null }} />);
    const field = await screen.findByRole("textbox", { name: "Words it is found by" });
    await userEvent.clear(field);
    await userEvent.type(field, "Rocket, launch, ");
    await userEvent.click(screen.getByRole("button", { name: "Valid" }));
    expect(review).toHaveBeenCalledWith("d1", { sceneId: "s1", status: "valid", words: "Rocket, launch, " });
    const group = await screen.findByRole("region", { name: "Valid, in every picker" });
    expect(within(group).getByRole("textbox")).toHaveProperty("value", "rocket, launch");
    // Unchanged words of a valid drawing offer no save.
    expect(within(group).queryByRole("button", { name: "Save words" })).toBeNull();
    expect(screen.queryByRole("heading", { name: /Waiting/ })).toBeNull();
  });

  it("offers Save words on a valid drawing only once its words change, and never for an empty field", async () => {
    vi.spyOn(iconsApi, "toReview").mockResolvedValue({ drawings: [drawing({ status: "valid" })] });
    render(<DrawnIconReview scene={{ id: "s1", tint: null }} />);
    const field = await screen.findByRole("textbox", { name: "Words it is found by" });
    expect(screen.queryByRole("button", { name: "Save words" })).toBeNull();
    await userEvent.type(field, ", ship");
    expect(screen.getByRole("button", { name: "Save words" })).toHaveProperty("disabled", false);
    await userEvent.clear(field);
    await userEvent.type(field, "  ");
    expect(screen.getByRole("button", { name: "Save words" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Back to waiting" })).toHaveProperty("disabled", false);
  });

  it.each([
    ["the service's text", serviceRefusal("Only owners review drawings"), "Only owners review drawings"],
    ["our own words", new Error("500 Internal Server Error"), "Couldn't save."],
  ])("a refused review shows %s and keeps the row", async (_name, failure, text) => {
    vi.spyOn(iconsApi, "toReview").mockResolvedValue({ drawings: [drawing()] });
    vi.spyOn(iconsApi, "review").mockRejectedValue(failure);
    render(<DrawnIconReview scene={{ id: "s1", tint: null }} />);
    await userEvent.click(await screen.findByRole("button", { name: "Reject" }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Waiting · 1" })).toBeTruthy();
  });

  it("shows the load failure, and the empty line", async () => {
    vi.spyOn(iconsApi, "toReview").mockRejectedValueOnce(serviceRefusal("No access")).mockResolvedValueOnce({ drawings: [] });
    const { rerender } = render(<DrawnIconReview scene={{ id: "s1", tint: null }} />);
    expect(await screen.findByText("No access")).toBeTruthy();
    rerender(<DrawnIconReview scene={{ id: "s2", tint: null }} />);
    expect(await screen.findByText(/Nothing drawn here yet/)).toBeTruthy();
    expect(screen.queryByText("No access")).toBeNull();
  });

  it("drops a list that answers after the scene changed", async () => {
    let answerFirst: (v: unknown) => void = () => undefined;
    vi.spyOn(iconsApi, "toReview")
      .mockReturnValueOnce(new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce({ drawings: [drawing({ id: "mine", subject: "second" })] });
    const { rerender } = render(<DrawnIconReview scene={{ id: "s1", tint: null }} />);
    rerender(<DrawnIconReview scene={{ id: "s2", tint: null }} />);
    await screen.findByText(/Drawn for “second”/);
    await act(() => {
      answerFirst({ drawings: [drawing({ subject: "first" })] });
      return Promise.resolve();
    });
    expect(screen.queryByText(/Drawn for “first”/)).toBeNull();
  });
});
