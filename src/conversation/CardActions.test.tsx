import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { registerCardViews, type LiveCardProps, type UploadedFile } from "../cards/cardKinds";
import { jsonResponse } from "../lib/testSupport";
import { CardActions } from "./CardActions";
import { CardActionsContext, ChatApiContext } from "./contexts";
import type { ToolCall } from "./records";

const call: ToolCall = { id: "q1", name: "run_sql", input: { sql: "select 1" }, status: "suspended", card: { as: "query" } };

let uploaded: UploadedFile | undefined;
function ProbeCard({ call: shown, actions, upload }: LiveCardProps) {
  return (
    <div>
      <span>{shown.id}</span>
      <button type="button" onClick={() => actions.reject?.(shown.id)}>
        Decline
      </button>
      {upload && (
        <button type="button" onClick={() => void upload(new File(["hi"], "shot.png", { type: "image/png" })).then((r) => (uploaded = r))}>
          Upload
        </button>
      )}
    </div>
  );
}

afterEach(() => vi.unstubAllGlobals());

describe("CardActions", () => {
  it("draws the kind's card with the conversation's actions and an upload to its own service", async () => {
    registerCardViews("query", { live: ProbeCard });
    const fetch = vi.fn(() => Promise.resolve(jsonResponse({ fileUrl: "https://files.test/shot.png" })));
    vi.stubGlobal("fetch", fetch);
    const reject = vi.fn();
    render(
      <ChatApiContext.Provider value={{ baseUrl: "https://chat.test", authToken: "tok", onRefresh: () => undefined }}>
        <CardActionsContext.Provider value={{ approve: vi.fn(), reject, answer: vi.fn() }}>
          <CardActions call={call} />
        </CardActionsContext.Provider>
      </ChatApiContext.Provider>,
    );
    await userEvent.click(screen.getByRole("button", { name: "Decline" }));
    expect(reject).toHaveBeenCalledWith("q1");
    await userEvent.click(screen.getByRole("button", { name: "Upload" }));
    await vi.waitFor(() => expect(uploaded).toEqual({ url: "https://files.test/shot.png", name: "shot.png", size: 2, mimeType: "image/png" }));
    expect(fetch).toHaveBeenCalledWith("https://chat.test/api/uploads/presign", expect.objectContaining({ method: "POST" }));
  });

  it("offers no upload without the conversation's service", () => {
    registerCardViews("query", { live: ProbeCard });
    render(<CardActions call={call} />);
    expect(screen.getByText("q1")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Upload" })).toBeNull();
  });
});
