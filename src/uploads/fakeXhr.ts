// A stand-in for XMLHttpRequest in unit tests: records each PUT and lets the test answer it.

export class FakeXhr {
  static sent: FakeXhr[] = [];
  method = "";
  url = "";
  headers: Record<string, string> = {};
  body: unknown = null;
  status = 0;
  aborted = false;
  upload: { onprogress: ((event: { lengthComputable: boolean; loaded: number; total: number }) => void) | null } = {
    onprogress: null,
  };
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onabort: (() => void) | null = null;

  open(method: string, url: string): void {
    this.method = method;
    this.url = url;
  }
  setRequestHeader(name: string, value: string): void {
    this.headers[name] = value;
  }
  send(body: unknown): void {
    this.body = body;
    FakeXhr.sent.push(this);
  }
  abort(): void {
    this.aborted = true;
    this.onabort?.();
  }
  progress(loaded: number, total: number): void {
    this.upload.onprogress?.({ lengthComputable: true, loaded, total });
  }
  respond(status: number): void {
    this.status = status;
    this.onload?.();
  }
  fail(): void {
    this.onerror?.();
  }
}

/** Waits until the upload under test has sent its PUT. */
export async function nextPut(): Promise<FakeXhr> {
  for (let i = 0; i < 200; i++) {
    const put = FakeXhr.sent.at(-1);
    if (put) return put;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  throw new Error("no PUT was sent");
}
