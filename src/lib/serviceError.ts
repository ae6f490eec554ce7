import { isPlainRecord } from "./records";

/**
 * The one failure of a service call that was answered with a status other than 2xx: the status,
 * the service's error type when its body names one (`{"error":{"type":...}}`), and the answer's
 * text as it came (its body, else "{status} {statusText}"). A call that never got an answer fails
 * with what the network gave instead.
 */
export class ServiceError extends Error {
  override name = "ServiceError";
  constructor(
    readonly status: number,
    message: string,
    readonly type: string | null = null,
  ) {
    super(message);
  }
}

function errorTypeIn(text: string): string | null {
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    return null;
  }
  const error = isPlainRecord(body) ? body.error : undefined;
  return isPlainRecord(error) && typeof error.type === "string" ? error.type : null;
}

/** Reads a failed answer's body once into its `ServiceError`. */
export async function serviceErrorOf(res: Response): Promise<ServiceError> {
  let text: string;
  try {
    text = await res.text();
  } catch {
    text = res.statusText;
  }
  return new ServiceError(res.status, text || `${res.status} ${res.statusText}`, errorTypeIn(text));
}
