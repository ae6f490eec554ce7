// Request helpers shared by the service's area modules.
import type { Context } from "hono";
import type { Json } from "./records.ts";
import { BadRequest, isObject } from "./store.ts";

/** The request's JSON object body; an empty body reads as {}. */
export async function jsonBody(c: Context): Promise<Json> {
  const text = await c.req.text();
  if (!text.trim()) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new BadRequest("body is not JSON");
  }
  if (!isObject(value)) throw new BadRequest("body must be a JSON object");
  return value;
}
