// One upload's record of how far it got, reported to the service's client log when a step fails,
// so upload trouble can be diagnosed from the service side.
import { formatUploadSize } from "./limits";
import { errorText, serviceHeaders, type ServiceTarget } from "./serviceRequest";
import { serviceFetch } from "../lib/server";

export type UploadStage = "limit" | "presign" | "put" | "asset" | "unpack";
export type TrackerTarget = ServiceTarget & { sceneId?: string | null };

export class UploadTracker {
  stage: UploadStage = "limit";
  sentFraction = 0;
  readonly startedAt = Date.now();

  constructor(
    readonly file: File,
    readonly target: TrackerTarget,
  ) {}

  async step<T>(stage: UploadStage, work: () => Promise<T> | T): Promise<T> {
    this.stage = stage;
    return work();
  }

  watch(onProgress?: (fraction: number) => void): (fraction: number) => void {
    return (fraction) => {
      this.sentFraction = fraction;
      onProgress?.(fraction);
    };
  }

  entry(level: "error" | "warn", error: unknown): Record<string, unknown> {
    const text = errorText(error);
    const { file, target } = this;
    return {
      level,
      message: `[Upload] ${this.stage} failed for ${file.name} (${formatUploadSize(file.size)}): ${text}`,
      error: text,
      context: target.sceneId ? { view: "upload", sceneId: target.sceneId } : { view: "upload" },
      upload: {
        stage: this.stage,
        name: file.name,
        sizeBytes: file.size,
        contentType: file.type || "application/octet-stream",
        sentFraction: Math.round(this.sentFraction * 1000) / 1000,
        elapsedMs: Date.now() - this.startedAt,
        online: navigator.onLine,
        userAgent: navigator.userAgent,
      },
      timestamp: new Date().toISOString(),
    };
  }

  /** Sends the entry as a request that may outlive the page; its own failure changes nothing. */
  report(level: "error" | "warn", error: unknown): void {
    try {
      void serviceFetch(`${this.target.baseUrl}/api/client-logs`, {
        method: "POST",
        headers: serviceHeaders(this.target),
        body: JSON.stringify({ logs: [this.entry(level, error)] }),
        keepalive: true,
      }).catch(() => undefined);
    } catch {
      // A log that cannot even be started is let go: the caller already has the real error.
    }
  }
}
