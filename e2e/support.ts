// Helpers shared by the flows: dev-service's test controls and the page's storage.
import { expect, type APIRequestContext, type Locator, type Page } from "@playwright/test";
import type { LoggedRequest } from "../dev-service/testControls.ts";

export type { LoggedRequest } from "../dev-service/testControls.ts";

export async function resetService(request: APIRequestContext): Promise<void> {
  expect((await request.post("/__test/reset")).ok()).toBe(true);
}

export async function devToken(request: APIRequestContext): Promise<string> {
  const answer = await request.post("/__test/token", { data: {} });
  expect(answer.ok()).toBe(true);
  return ((await answer.json()) as { token: string }).token;
}

export async function requestLog(request: APIRequestContext): Promise<LoggedRequest[]> {
  return (await (await request.get("/__test/requests")).json()) as LoggedRequest[];
}

/**
 * What `pick` takes from the request log, read again until it holds exactly `count` entries. A page
 * often shows what it did before its request reaches the service, so a flow that checks what was
 * sent waits for the request first, then checks the entries returned.
 */
export async function logged<T>(request: APIRequestContext, pick: (log: LoggedRequest[]) => T[], count: number): Promise<T[]> {
  let picked: T[] = [];
  await expect.poll(async () => (picked = pick(await requestLog(request))).length).toBe(count);
  return picked;
}

// Writes local storage for the service's origin before the client first loads: any page of the
// same origin will do, and /health is one that runs no client script.
export async function seedStorage(page: Page, entries: Record<string, string>): Promise<void> {
  await page.goto("/health");
  await page.evaluate((values) => {
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, entries);
}

/**
 * Waits until nothing in `locator` moves (its own and its descendants' animations and transitions
 * have ended; endless ones, spinners, aside), so a point measured on it is where a press lands.
 */
export async function atRest(locator: Locator): Promise<void> {
  const moving = (element: Element) =>
    element.getAnimations({ subtree: true }).filter((a) => a.playState === "running" && a.effect?.getTiming().iterations !== Infinity).length;
  await expect.poll(() => locator.evaluate(moving)).toBe(0);
}

/** The service under another origin (its host named "localhost"): a page the client did not frame itself. */
export const otherOrigin = (baseURL: string | undefined): string => {
  const address = new URL(baseURL!);
  address.hostname = "localhost";
  return address.origin;
};

/**
 * Adds dev-service's hostile page (which forges the frame messages a job's or a cell's page sends)
 * to the top page in two frames that belong to nothing: one of another origin, one of the service's
 * own. `query` goes to the page. Answers once the top page has heard both, so a flow that then sees
 * nothing happen knows the forgeries really arrived.
 */
export async function addHostileFrames(page: Page, baseURL: string | undefined, query: string): Promise<void> {
  const origins = [otherOrigin(baseURL), baseURL!];
  await page.evaluate(
    (sources) => {
      const heard: Record<string, number> = {};
      (window as unknown as { heard: Record<string, number> }).heard = heard;
      window.addEventListener("message", (event) => {
        const from = [...document.querySelectorAll("iframe.hostile")].find((frame) => (frame as HTMLIFrameElement).contentWindow === event.source);
        if (from) heard[event.origin] = (heard[event.origin] ?? 0) + 1;
      });
      for (const src of sources) {
        const frame = document.createElement("iframe");
        frame.className = "hostile";
        frame.src = src;
        document.body.append(frame);
      }
    },
    origins.map((origin) => `${origin}/__test/hostile-frame?${query}`),
  );
  const heard = () => page.evaluate(() => Object.keys((window as unknown as { heard: Record<string, number> }).heard).sort());
  await expect.poll(heard).toEqual([...origins].sort());
}

export type HostCall = { name: string; args: Record<string, unknown> };

// How the fake host answers one command: a value, an error text, a fresh session token from the
// service's test control (as `oauth_login` does once the browser hands it back), or never.
export type HostAnswer = { value: unknown } | { error: string } | { token: true } | { never: true };

// The page as the desktop host shows it: a frozen bridge that records every command and answers
// from the script (null for commands the script does not name).
export async function installHostBridge(page: Page, script: Record<string, HostAnswer> = {}): Promise<void> {
  await page.addInitScript((answers: Record<string, HostAnswer>) => {
    const calls: HostCall[] = [];
    (window as unknown as { __hostCalls: HostCall[] }).__hostCalls = calls;
    Object.defineProperty(window, "__TOVREL_HOST__", {
      value: Object.freeze({
        async invoke(name: string, args: Record<string, unknown> = {}) {
          calls.push({ name, args });
          const answer = answers[name];
          if (!answer) return null;
          if ("never" in answer) return new Promise(() => {});
          // The host's form of a failure: its error text as a plain string.
          // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the host's own form, not an Error
          if ("error" in answer) return Promise.reject(answer.error);
          if ("token" in answer) {
            const reply = await fetch("/__test/token", { method: "POST", body: "{}" });
            return ((await reply.json()) as { token: string }).token;
          }
          return answer.value;
        },
      }),
    });
  }, script);
}

export const hostCalls = (page: Page): Promise<HostCall[]> =>
  page.evaluate(() => (window as unknown as { __hostCalls: HostCall[] }).__hostCalls);
