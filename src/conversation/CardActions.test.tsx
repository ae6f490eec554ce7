import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { LiveCardProps, UploadedFile } from "../conversationModel/cardKinds";
import { jsonResponse } from "../lib/testSupport";
import { CardActions } from "./CardActions";
import { CardActionsContext, ChatApiContext } from "../conversationModel/contexts";
import type { ToolCall } from "../conversationModel/records";

const call: ToolCall = { id: "q1", name: "run_sql", input: { sql: "select 1" }, status: "suspended", card: { as: "query" } };

let uploaded: UploadedFile | undefined;
const edited = { overrideArgs: { sql: "select 2" }, always: { scope: "job" as const } };
function ProbeCard({ call: shown, actions, upload }: LiveCardProps) {
  return (
    <div>
      <span>{shown.id}</span>
      <button type="button" onClick={() => actions.approve?.(shown.id, edited)}>
        Run edited
      </button>
      <button type="button" onClick={() => actions.reject?.(shown.id)}>
        Decline
      </button>
      <button type="button" onClick={() => actions.answer?.(shown.id, { reply: "yes" })}>
        Answer
      </button>
      {upload && (
        <>
          <button type="button" onClick={() => void upload(new File(["hi"], "shot.png", { type: "image/png" })).then((r) => (uploaded = r))}>
            Upload
          </button>
          <button type="button" onClick={() => void upload(new File(["hi!"], "notes")).then((r) => (uploaded = r))}>
            Upload untyped
          </button>
        </>
      )}
    </div>
  );
}

// The query kind's card is the probe, so the test sees exactly what the host hands a card.
vi.mock("../cards/QueryCard", async (actual) => ({
  ...(await actual<typeof import("../cards/QueryCard")>()),
  QueryCard: (props: LiveCardProps) => ProbeCard(props),
}));

afterEach(() => {
  vi.unstubAllGlobals();
  uploaded = undefined;
});

describe("CardActions", () => {
  it("hands the card the conversation's actions with what the card gives them", async () => {
    const actions = { approve: vi.fn(() => Promise.resolve()), reject: vi.fn(() => Promise.resolve()), answer: vi.fn(() => Promise.resolve()) };
    render(
      <CardActionsContext.Provider value={actions}>
        <CardActions call={call} />
      </CardActionsContext.Provider>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Run edited" }));
    await userEvent.click(screen.getByRole("button", { name: "Decline" }));
    await userEvent.click(screen.getByRole("button", { name: "Answer" }));
    expect(actions.approve).toHaveBeenCalledWith("q1", edited);
    expect(actions.reject).toHaveBeenCalledWith("q1");
    expect(actions.answer).toHaveBeenCalledWith("q1", { reply: "yes" });
  });

  it.each([
    ["a typed file keeps its type", "Upload", { url: "https://files.test/shot.png", name: "shot.png", size: 2, mimeType: "image/png" }],
    ["a file without a type has none", "Upload untyped", { url: "https://files.test/shot.png", name: "notes", size: 3 }],
  ])("uploads to the conversation's own service, with no scene: %s", async (_name, button, expected) => {
    const fetch = vi.fn((_url: string, _init?: RequestInit) => Promise.resolve(jsonResponse({ fileUrl: "https://files.test/shot.png" })));
    vi.stubGlobal("fetch", fetch);
    render(
      <ChatApiContext.Provider value={{ baseUrl: "https://chat.test", authToken: "tok", onRefresh: () => undefined }}>
        <CardActions call={call} />
      </ChatApiContext.Provider>,
    );
    await userEvent.click(screen.getByRole("button", { name: button }));
    await vi.waitFor(() => expect(uploaded).toEqual(expected));
    expect(fetch).toHaveBeenCalledWith("https://chat.test/api/uploads/presign", expect.objectContaining({ method: "POST" }));
    expect(fetch.mock.calls.some(([url]) => url.includes("/api/cells") || url.includes("scene"))).toBe(false);
    const presign = fetch.mock.calls.find(([url]) => url.endsWith("/presign"))!;
    expect(new Headers(presign[1]?.headers).get("Authorization")).toBe("Bearer tok");
  });

  it("offers no upload without the conversation's service", () => {
    render(<CardActions call={call} />);
    expect(screen.getByText("q1")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Upload" })).toBeNull();
  });
});
