import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Composer, type ComposerMessage, type ComposerProps } from "./Composer";
import { AGENT_KEY, DRAFT_PREFIX } from "./composerState";
import { deferred, FakeRecorder, FakeStream, FakeTrack, installFakeMedia } from "./fakeMedia";

vi.mock("./pcmCapture", async () => ({ openPcmCapture: (await import("./fakeMedia")).openFakeCapture }));

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());


const box = () => screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Message" });

function setup(props: Partial<ComposerProps> = {}) {
  const onSend = vi.fn((_message: ComposerMessage) => Promise.resolve());
  const view = render(<Composer onSend={onSend} draftKey="k1" {...props} />);
  return { onSend, ...view, user: userEvent.setup() };
}

describe("drafts", () => {
  it("keeps the text per draft key, moves it when asked, and loads each key's own draft", async () => {
    localStorage.setItem(DRAFT_PREFIX + "job:2", "job two's draft");
    const { user, rerender, onSend } = setup({ draftKey: "job-pending:1" });
    await user.type(box(), "first words");
    expect(localStorage.getItem(DRAFT_PREFIX + "job-pending:1")).toBe("first words");

    // The pending job got its id: the text follows it to the new key.
    rerender(<Composer onSend={onSend} draftKey="job:1" preserveDraftOnKeyChange />);
    expect(box()).toHaveValue("first words");
    expect([localStorage.getItem(DRAFT_PREFIX + "job:1"), localStorage.getItem(DRAFT_PREFIX + "job-pending:1")]).toEqual(["first words", null]);

    // Another job: its own draft, and back again.
    rerender(<Composer onSend={onSend} draftKey="job:2" />);
    expect(box()).toHaveValue("job two's draft");
    rerender(<Composer onSend={onSend} draftKey="job:1" />);
    expect(box()).toHaveValue("first words");

    await user.clear(box());
    expect(localStorage.getItem(DRAFT_PREFIX + "job:1")).toBeNull();
  });

  it("works and keeps nothing when storage refuses", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const { user, onSend } = setup();
    await user.type(box(), "still works{Enter}");
    expect(onSend).toHaveBeenCalledWith({ message: "still works", file_urls: [] });
  });
});

describe("sending", () => {
  it("refuses Enter while a file uploads, and after the upload fails sends without it", async () => {
    const upload = deferred<string>();
    const { user, onSend, container } = setup({ onUploadFile: () => upload.promise });
    await user.upload(screen.getByLabelText("File"), new File(["x"], "notes.txt"));
    expect(container.querySelector(".composer-attachment-progress")).toHaveTextContent("…");
    await user.type(box(), "look at this{Enter}");
    expect(onSend).not.toHaveBeenCalled();
    expect(box()).toHaveValue("look at this");

    await act(() => { upload.reject(new Error("network down")); return Promise.resolve(); });
    expect(screen.getByText("Upload failed")).toHaveAttribute("title", "network down");
    expect(screen.getByRole("button", { name: "Retry" })).toBeInTheDocument();
    await user.type(box(), "{Enter}");
    expect(onSend).toHaveBeenCalledWith({ message: "look at this", file_urls: [] });
  });

  it("a failed send brings back text and files, with what was added meanwhile after them", async () => {
    const sent = deferred<void>();
    let n = 0;
    const onSend = vi.fn(() => sent.promise);
    const { user } = setup({ onSend, onUploadFile: () => Promise.resolve(`https://files.test/${++n}`) });
    await user.upload(screen.getByLabelText("File"), new File(["a"], "a.txt"));
    await screen.findByText("1 B");
    await waitFor(() => expect(document.querySelector(".composer-attachment.uploading")).toBeNull());
    await user.type(box(), "first{Enter}");
    expect(onSend).toHaveBeenCalledWith({ message: "first", file_urls: ["https://files.test/1"] });
    expect(box()).toHaveValue("");

    await user.type(box(), "second");
    await user.upload(screen.getByLabelText("File"), new File(["bb"], "b.txt"));
    await act(() => { sent.reject(new Error("refused")); return Promise.resolve(); });
    expect(box()).toHaveValue("first\nsecond");
    expect([...document.querySelectorAll(".composer-attachment-name")].map((e) => e.textContent)).toEqual(["a.txt", "b.txt"]);
  });

  it.each([
    ["Enter during an input method's composition", { key: "Enter", isComposing: true }],
    ["Shift+Enter", { key: "Enter", shiftKey: true }],
  ])("%s does not send", (_label, init) => {
    const { onSend } = setup();
    fireEvent.change(box(), { target: { value: "こんにちは" } });
    fireEvent.keyDown(box(), init);
    expect(onSend).not.toHaveBeenCalled();
  });

  it("Cmd or Ctrl+Enter sends now with text, and asks to send now with an empty box", async () => {
    const onSendNow = vi.fn();
    const { user, onSend } = setup({ onSendNow, isStreaming: true, duplex: true });
    await user.type(box(), "{Control>}{Enter}{/Control}");
    expect([onSendNow.mock.calls.length, onSend.mock.calls.length]).toEqual([1, 0]);
    await user.type(box(), "go{Control>}{Enter}{/Control}");
    expect(onSend).toHaveBeenCalledWith({ message: "go", file_urls: [], now: true });
  });

  it("while the agent works, Stop shows; in duplex typing turns it into Send", async () => {
    const onStop = vi.fn();
    const { user, rerender, onSend } = setup({ isStreaming: true, onStop });
    expect(screen.getByRole("button", { name: "Stop" })).toBeInTheDocument();
    await user.type(box(), "more");
    expect(screen.getByRole("button", { name: "Stop" })).toBeInTheDocument();
    rerender(<Composer onSend={onSend} draftKey="k1" isStreaming onStop={onStop} duplex />);
    expect(screen.queryByRole("button", { name: "Stop" })).toBeNull();
    // jsdom names no platform, so the hint is the one outside Apple's.
    expect(screen.getByRole("button", { name: "Send" })).toHaveAttribute("title", "Send without interrupting (Ctrl ⏎)");
  });
});

describe("mentions", () => {
  const candidates = [
    { username: "maxjo", name: null, avatarUrl: null, kind: "person" as const },
    { username: "john", name: "Zed", avatarUrl: null, kind: "person" as const },
  ];

  it("offers ranked people, moves with the arrows, and inserts the handle with a space", async () => {
    const { user } = setup({ mentionCandidates: candidates });
    await user.type(box(), "hi @jo");
    const menu = screen.getByRole("listbox", { name: "Tag someone" });
    expect([...menu.querySelectorAll(".composer-mention-name")].map((e) => e.textContent)).toEqual(["Zed", "maxjo"]);
    await user.keyboard("{ArrowDown}{ArrowDown}{Enter}");
    expect(box()).toHaveValue("hi @john ");
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("opens no menu inside an e-mail address, and none without candidates", async () => {
    const { user, rerender, onSend } = setup({ mentionCandidates: candidates });
    await user.type(box(), "mail jo@");
    expect(screen.queryByRole("listbox")).toBeNull();
    rerender(<Composer onSend={onSend} draftKey="k2" />);
    await user.type(box(), " @");
    expect(screen.queryByRole("listbox")).toBeNull();
  });
});

describe("agents", () => {
  const answer = {
    agents: [
      { id: "a1", agent_id: "eng-1", display_name: "One" },
      { id: "a2", display_name: "Two" },
    ],
    recommended: [{ role: "x", agent_id: "eng-1", label: "Everyday" }],
    defaultAgentId: "a2",
  };

  it("waits for the list, sends the chosen agent, and remembers a pick", async () => {
    const list = deferred<unknown>();
    const { user, onSend } = setup({ sceneId: "s1", fetchAgents: () => list.promise });
    expect(screen.getByRole("button", { name: "Agent" })).toBeDisabled();
    await user.type(box(), "before{Enter}");
    expect(onSend).toHaveBeenLastCalledWith({ message: "before", file_urls: [] });

    await act(() => { list.resolve(answer); return Promise.resolve(); });
    expect(screen.getByRole("button", { name: "Agent" })).toHaveTextContent("Two");
    await user.click(screen.getByRole("button", { name: "Agent" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: /Everyday/ }));
    expect(localStorage.getItem(AGENT_KEY)).toBe("a1");
    await user.type(box(), "after{Enter}");
    expect(onSend).toHaveBeenLastCalledWith({ message: "after", file_urls: [], agent_id: "a1" });
  });
});

describe("attachments", () => {
  it("Retry starts a failed file again, and its address is sent once stored", async () => {
    const onUploadFile = vi.fn().mockRejectedValueOnce(new Error("timeout")).mockResolvedValueOnce("https://files.test/a");
    const { user, onSend } = setup({ onUploadFile });
    await user.upload(screen.getByLabelText("File"), new File(["a"], "a.txt"));
    await user.click(await screen.findByRole("button", { name: "Retry" }));
    await waitFor(() => expect(screen.queryByText("Upload failed")).toBeNull());
    await user.type(box(), "with file{Enter}");
    expect(onSend).toHaveBeenCalledWith({ message: "with file", file_urls: ["https://files.test/a"] });
  });

  it("a folder shows its stages and count, and removing it cancels the upload", async () => {
    const listing = { name: "Project", files: [1, 2, 3].map((n) => ({ path: `f${n}`, file: new File(["x"], `f${n}`) })), size: 3, skipped: [] };
    let seen: { signal: AbortSignal; onProgress: (p: { fraction?: number; stage: "zipping" | "uploading" | "unpacking" }) => void } | null = null;
    const onUploadFolder = vi.fn((_listing: unknown, options: NonNullable<typeof seen>) => {
      seen = options;
      return new Promise<never>(() => {});
    });
    const { user } = setup({ onUploadFile: vi.fn(), onUploadFolder });
    const picked = listing.files.map(({ file }) => Object.defineProperty(file, "webkitRelativePath", { value: `Project/${file.name}` }));
    await user.upload(screen.getByLabelText("Folder"), picked);
    await waitFor(() => expect(onUploadFolder).toHaveBeenCalled());
    expect(await screen.findByText("3 files")).toBeInTheDocument();
    act(() => seen!.onProgress({ fraction: 0.5, stage: "zipping" }));
    expect(screen.getByText("Zipping 50%")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Remove attachment" }));
    expect(seen!.signal.aborted).toBe(true);
    expect(screen.queryByText("Project")).toBeNull();
  });

  it("a dropped folder without a folder service fails its row", () => {
    setup({ onUploadFile: vi.fn() });
    const entry = { isDirectory: true, name: "Photos" };
    const dataTransfer = { types: ["Files"], files: [], items: [{ kind: "file", webkitGetAsEntry: () => entry, getAsFile: () => null }] };
    fireEvent.drop(box(), { dataTransfer });
    expect(screen.getByText("Folders can't be attached here")).toBeInTheDocument();
  });
});

describe("selection and schedules", () => {
  it("lists the selected parts by mark and cell name, and clears them", async () => {
    const onClearSelection = vi.fn();
    const { user } = setup({
      selection: [{ asset_id: "c1" }, { asset_id: "c2", anchor: "part[x]", name: "Q", title: "Intro" }],
      assetById: new Map([["c1", { name: "Brief" }]]),
      onClearSelection,
    });
    expect(screen.getByText("2 selected")).toBeInTheDocument();
    expect([...document.querySelectorAll(".composer-selection-chip")].map((e) => e.textContent)).toEqual(["ABrief", "Qc2 › Intro"]);
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(onClearSelection).toHaveBeenCalled();
  });

  it("editing a schedule shows its prompt, saves through its own handler, and gives the draft back after", async () => {
    const onSaveSchedule = vi.fn(() => Promise.resolve());
    const editing = { jobId: "sub1", title: "Digest", prompt: "Send the digest", schedule: { cron: "0 9 * * *" } };
    const { user, rerender, onSend } = setup({ onSaveSchedule });
    await user.type(box(), "my draft");
    rerender(<Composer onSend={onSend} draftKey="k1" onSaveSchedule={onSaveSchedule} editingSchedule={editing} />);
    expect(box()).toHaveValue("Send the digest");
    expect(screen.getByText("Editing: Digest")).toBeInTheDocument();
    await user.type(box(), " daily{Enter}");
    expect(onSaveSchedule).toHaveBeenCalledWith("sub1", "Send the digest daily", { cron: "0 9 * * *" });
    expect(onSend).not.toHaveBeenCalled();
    expect(localStorage.getItem(DRAFT_PREFIX + "k1")).toBe("my draft");
    rerender(<Composer onSend={onSend} draftKey="k1" onSaveSchedule={onSaveSchedule} />);
    expect(box()).toHaveValue("my draft");
  });
});

describe("voice in the composer", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("Send during a recording transcribes, appends and sends the whole text", async () => {
    const media = installFakeMedia();
    FakeRecorder.supported = ["audio/webm"];
    media.getUserMedia.mockResolvedValue(new FakeStream([new FakeTrack("audio")]));
    const transcribe = vi.fn(() => Promise.resolve("and the notes"));
    const { user, onSend } = setup({ transcribe });
    await user.type(box(), "Summarise this ");
    await user.click(screen.getByRole("button", { name: "Voice input" }));
    expect(box()).toHaveAttribute("placeholder", "Listening…");
    FakeRecorder.instances[0].lastChunk = new Blob(["sound"]);
    await user.click(screen.getByRole("button", { name: "Transcribe & send" }));
    await waitFor(() => expect(onSend).toHaveBeenCalledWith({ message: "Summarise this and the notes", file_urls: [] }));
    expect(box()).toHaveValue("");
  });
});
