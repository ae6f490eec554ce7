// Credential requests: an agent asks for something only a person has, the person fills it from the
// conversation, and the waiting call completes with what was stored. What was typed stays here; the
// agent only learns the names of what was saved and who filled it.
import type { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, Conflict, isObject, newId, NotFound } from "./store.ts";

type Env = { Variables: { userId: string } };

interface Field {
  key: string;
  label: string;
  required: boolean;
}

interface CredentialRequest {
  token: string;
  forms: Json[];
  scene: Json | null;
  filled: boolean;
  received: { values: Json[]; audiences: unknown[]; by: string; at: string }[];
}

/** Tells the agent's side that a request was filled; answers with the waiting call's output. */
export type OnFilled = (token: string, output: Json) => void;

const TOKEN = /^[A-Za-z0-9_-]{1,256}$/;

function fieldsOf(form: Json): Field[] {
  return (Array.isArray(form.fields) ? form.fields : []).filter(isObject).map((field) => ({
    key: typeof field.key === "string" ? field.key : "",
    label: typeof field.label === "string" ? field.label : typeof field.key === "string" ? field.key : "",
    required: field.required === true,
  }));
}

export class CredentialArea {
  private requests = new Map<string, CredentialRequest>();

  constructor(private readonly onFilled: OnFilled) {}

  reset(): void {
    this.requests.clear();
  }

  create(spec: Json): { token: string } {
    const token = spec.token === undefined ? newId("cred_") : spec.token;
    if (typeof token !== "string" || !TOKEN.test(token)) throw new BadRequest("token must be 1-256 letters, digits, _ or -");
    if (!Array.isArray(spec.forms) || !spec.forms.every(isObject)) throw new BadRequest("forms must be a list of objects");
    if (spec.scene !== undefined && !isObject(spec.scene)) throw new BadRequest("scene must be an object");
    this.requests.set(token, { token, forms: spec.forms, scene: spec.scene ?? null, filled: spec.filled === true, received: [] });
    return { token };
  }

  inspect(token: string): Json {
    const request = this.get(token);
    return { token, filled: request.filled, received: request.received };
  }

  private get(token: string): CredentialRequest {
    const request = this.requests.get(token);
    if (!request) throw new NotFound("credential request not found");
    return request;
  }

  read(token: string): Json {
    const request = this.get(token);
    return { status: request.filled ? "filled" : "open", forms: request.forms, ...(request.scene ? { scene: request.scene } : {}) };
  }

  fill(token: string, userId: string, body: Json): Json {
    const request = this.get(token);
    if (request.filled) throw new Conflict("This request was already filled.");
    const { values, audiences } = body;
    if (!Array.isArray(values) || values.length !== request.forms.length || !values.every(isObject))
      throw new BadRequest("values must hold one object per form");
    if (!Array.isArray(audiences) || audiences.length !== request.forms.length) throw new BadRequest("audiences must hold one entry per form");
    request.forms.forEach((form, index) => {
      for (const field of fieldsOf(form)) {
        const value = values[index][field.key];
        if (value !== undefined && typeof value !== "string") throw new BadRequest(`${field.label} must be text.`);
        if (field.required && !(typeof value === "string" && value.trim())) throw new BadRequest(`${field.label} is required.`);
      }
    });
    request.filled = true;
    request.received.push({ values, audiences, by: userId, at: new Date().toISOString() });
    const accounts = request.forms.filter((form) => form.kind === "account").map((form) => ({ name: form.provider ?? form.title ?? "account" }));
    const stored = request.forms.filter((form) => form.kind !== "account").map((form) => (typeof form.title === "string" ? form.title : ""));
    this.onFilled(token, { ...(accounts.length ? { accounts } : {}), stored, filled_by: userId });
    return { ok: true };
  }
}

export function mountCredentials(app: Hono<Env>, area: CredentialArea): void {
  app.get("/api/credential-requests/:token", (c) => c.json(area.read(c.req.param("token"))));
  app.post("/api/credential-requests/:token", async (c) => c.json(area.fill(c.req.param("token"), c.get("userId"), await jsonBody(c))));
}

/** The request log keeps that a credential request was filled, never what was typed into it. */
export function redactCredentialBody(method: string, path: string, body: unknown): unknown {
  if (method !== "POST" || !path.startsWith("/api/credential-requests/") || !isObject(body)) return body;
  return { ...body, values: "[redacted]" };
}
