import { render } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { versionsFetch } from "../activity/versions";
import { AssetExperienceFrame } from "../cells/AssetExperienceFrame";
import { CellContext } from "../cells/CellContext";
import { CellSheet } from "../cells/CellSheet";
import { downloadSpreadsheet } from "../cells/downloads";
import { ProviderGlyph } from "../cells/ProviderGlyph";
import { TileFrame } from "../cells/TileFrame";
import { WidgetTile } from "../cells/WidgetTile";
import { JobSheet, type JobSheetProps } from "../jobs/JobSheet";
import { fetchServerConfig } from "../lib/signIn";
import { markDemoSession, serviceFetch, setServerBase } from "../lib/server";
import type { Cell } from "../lib/types";
import { MemberAvatar } from "../people/MemberAvatar";
import { postToService } from "../uploads/serviceRequest";
import { putWithProgress } from "../uploads/putWithProgress";

// What the demo must not reach: any request leaves through the stubbed fetch or XHR below.
const SERVICE = "http://127.0.0.1:19285";
const NOT_IN_DEMO = "Not available in the demo.";

let fetchSpy: ReturnType<typeof vi.fn>;
let xhrSpy: ReturnType<typeof vi.fn>;

beforeAll(() => {
  setServerBase(SERVICE);
  localStorage.setItem("tovrel.token", "tok_real");
  markDemoSession();
});
beforeEach(() => {
  fetchSpy = vi.fn(() => Promise.resolve(new Response("<html></html>")));
  xhrSpy = vi.fn();
  vi.stubGlobal("fetch", fetchSpy);
  vi.stubGlobal("XMLHttpRequest", xhrSpy);
});
afterEach(() => vi.unstubAllGlobals());

describe("requests sent outside the service client, in the demo", () => {
  const target = { baseUrl: SERVICE, authToken: "tok_real" };
  const sheet: Cell = { id: "ast_s", type: "tovrel/sheet", name: "Budget" };
  it.each<[string, () => Promise<unknown>]>([
    ["the shared request itself", () => serviceFetch(`${SERVICE}/api/worlds`)],
    ["an upload step", () => postToService(target, "/api/uploads/presign", { name: "a.png" }, "Upload failed")],
    ["an upload's bytes", () => putWithProgress("https://storage.test/put/1", new Blob(["x"]))],
    ["a download", () => downloadSpreadsheet({ serverBaseUrl: SERVICE, authToken: "tok_real" }, sheet)],
    ["a version read", () => versionsFetch({ serverBaseUrl: SERVICE, authToken: "tok_real" }, "/api/assets/ast_s/versions")],
  ])("%s fails with the demo's text and sends nothing", async (_name, send) => {
    await expect(send()).rejects.toThrow(NOT_IN_DEMO);
    expect(fetchSpy).not.toHaveBeenCalled();
    expect(xhrSpy).not.toHaveBeenCalled();
  });

  it("a read whose failure counts as empty still sends nothing", async () => {
    expect(await fetchServerConfig(SERVICE)).toEqual({});
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

const jobSheet: JobSheetProps = {
  jobId: "job_demo_1",
  job: null,
  sceneJobs: [],
  sceneName: "Demo",
  allJobsCount: 1,
  pendingNewJob: null,
  sceneId: "scn_demo",
  orgId: "org_demo",
  focusSelection: [],
  title: "Free up disk",
  hiddenBehindHistory: false,
  onShowHistory: () => {},
  onClose: () => {},
  onNewJob: () => {},
  onSent: () => {},
  onJobCreated: () => {},
  onOpenJob: () => {},
  onShowAllJobs: () => {},
  onLayerMoved: () => {},
  onJobChanged: () => {},
};

const webview: Cell = { id: "ast_w", type: "tovrel/webview", name: "Status page", widget_data: { url: `${SERVICE}/status` } };
const note: Cell = { id: "ast_n", type: "tovrel/note", name: "Brief", fields: { content: "Hello" } };
const picture: Cell = { id: "ast_p", type: "tovrel/image", name: "Rack", widget_data: { type: "image", url: `${SERVICE}/files/rack.png` } };

describe("the service's pages and pictures, in the demo", () => {
  const inCell = (element: ReactElement) => (
    <CellContext.Provider value={{ serverBaseUrl: SERVICE, authToken: "tok_real", sceneId: "scn_demo" }}>{element}</CellContext.Provider>
  );
  it.each<[string, ReactElement]>([
    ["a framed tile", inCell(<TileFrame asset={webview} size="medium" />)],
    ["a framed cell opened", inCell(<CellSheet asset={webview} onClose={() => {}} />)],
    ["an experience page", inCell(<AssetExperienceFrame asset={note} size="fullscreen" />)],
    ["a job's chat page", <JobSheet key="job" {...jobSheet} />],
    ["a picture on a tile", inCell(<WidgetTile asset={picture} size="large" />)],
    ["a picture cell opened", inCell(<CellSheet asset={picture} onClose={() => {}} />)],
  ])("%s shows the demo's text in its place and loads nothing", async (_name, element) => {
    const { container, findByText } = render(element);
    expect(await findByText(NOT_IN_DEMO)).toBeTruthy();
    expect(container.querySelector("iframe, img")).toBeNull();
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("faces drawn from a service picture fall back to their letters", () => {
    const { container } = render(
      <>
        <MemberAvatar src={`${SERVICE}/avatars/ana.png`} fallback="Ana Lind" />
        <ProviderGlyph provider={{ id: "mail", name: "Mail", logoUrl: "/logos/mail.png" }} size={24} />
      </>,
    );
    expect(container.querySelector("img")).toBeNull();
    expect(container.textContent).toBe("ALM");
  });
});
