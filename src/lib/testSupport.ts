import { afterEach, beforeEach, vi } from "vitest";
import { setServerBase } from "./server";

// Fakes shared by the client's tests.

export function jsonResponse(body: unknown, init: ResponseInit = {}): Response {
  return new Response(JSON.stringify(body), { status: 200, ...init });
}

/** The address a fetch was called with, whichever form it came in. */
export function requestUrl(input: RequestInfo | URL): string {
  if (typeof input === "string") return input;
  return input instanceof URL ? input.href : input.url;
}

/** A refused host call: the host rejects with its error text (or whatever it threw), not an Error. */
export function hostRefusal(reason: unknown): Promise<never> {
  // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors
  return Promise.reject(reason);
}

/** Runs a fake's body as an async function would: at once, its value or its throw settling the promise. */
export function settle<T>(body: () => T | Promise<T>): Promise<T> {
  return new Promise<T>((resolve) => resolve(body()));
}

/** A promise with its settling functions, for answers that a test hands over when it chooses. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

/** A recorded fetch whose answers the test gives one by one, in call order or by hand. */
export function scriptedFetch() {
  type Call = { url: string; init: RequestInit; resolve: (res: Response) => void; reject: (e: unknown) => void };
  const calls: Call[] = [];
  const fetch = (input: RequestInfo | URL, init: RequestInit = {}) =>
    new Promise<Response>((resolve, reject) => calls.push({ url: requestUrl(input), init, resolve, reject }));
  return { fetch, calls };
}

export class FakeEventSource {
  static instances: FakeEventSource[] = [];
  onmessage: ((event: MessageEvent<string>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  closed = false;

  constructor(public url: string) {
    FakeEventSource.instances.push(this);
  }

  emit(data: unknown): void {
    this.onmessage?.(new MessageEvent("message", { data: typeof data === "string" ? data : JSON.stringify(data) }));
  }

  fail(): void {
    this.onerror?.(new Event("error"));
  }

  close(): void {
    this.closed = true;
  }

  static open(): FakeEventSource[] {
    return FakeEventSource.instances.filter((source) => !source.closed);
  }
}

/** A storage that refuses writes once its values would exceed `capacity` characters. */
export class LimitedStorage implements Storage {
  private data = new Map<string, string>();
  constructor(public capacity: number) {}

  get length(): number {
    return this.data.size;
  }
  private used(except?: string): number {
    let total = 0;
    for (const [key, value] of this.data) if (key !== except) total += key.length + value.length;
    return total;
  }
  clear(): void {
    this.data.clear();
  }
  getItem(key: string): string | null {
    return this.data.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.data.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.data.delete(key);
  }
  setItem(key: string, value: string): void {
    if (this.used(key) + key.length + value.length > this.capacity) {
      throw new DOMException("quota exceeded", "QuotaExceededError");
    }
    this.data.set(key, String(value));
  }
}

/** Fake timers, fake event streams and a fresh store pointed at a test service, for each test. */
export function installFakeStreams(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeEventSource.instances = [];
    vi.stubGlobal("EventSource", FakeEventSource);
    localStorage.clear();
    setServerBase("http://svc.test");
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
}

/** Hides or shows the page as the browser would report it. */
export function setVisibility(state: "visible" | "hidden"): void {
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => state });
  document.dispatchEvent(new Event("visibilitychange"));
}

type HostAnswers = Record<string, (args?: Record<string, unknown>) => unknown>;

/** Installs a host bridge that answers each command from `answers` and records the names called. */
export function fakeHostBridge(answers: HostAnswers) {
  const calls: string[] = [];
  const invoke = vi.fn((name: string, args?: Record<string, unknown>): Promise<unknown> => {
    calls.push(name);
    const answer = answers[name];
    return answer ? Promise.resolve(answer(args)) : hostRefusal(`unexpected ${name}`);
  });
  window.__TOVREL_HOST__ = { invoke };
  return { invoke, calls };
}
