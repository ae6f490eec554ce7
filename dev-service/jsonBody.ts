// Request bodies: JSON objects only; an empty body reads as {}.
import type { Context } from "hono";
import type { Json } from "./records.ts";
import { BadRequest, isObject } from "./store.ts";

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
