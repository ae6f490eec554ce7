// The turn endpoints: starting and continuing turns, re-attaching to them, cancelling them, job
// snapshots, and the job's queue, posts, plans and waits. Every route needs a signed-in user.
import type { Context, Hono, MiddlewareHandler } from "hono";
import { jsonBody as body } from "./jsonBody.ts";
import { BadRequest, isObject } from "./store.ts";
import type { TurnAnswer, TurnEngine } from "./turnEngine.ts";

type Env = { Variables: { userId: string } };

function answer(c: Context, result: TurnAnswer): Response {
  const headers: Record<string, string> = {};
  if (result.createdJob) headers["X-Tovrel-Job-Id"] = result.turn.job.id;
  if (result.json) return c.json(result.json, 200, headers);
  return new Response(result.stream, {
    status: 200,
    headers: { ...headers, "Content-Type": "text/event-stream; charset=utf-8", "Cache-Control": "no-cache", "X-Accel-Buffering": "no" },
  });
}

export function mountTurns(app: Hono<Env>, engine: TurnEngine, requireUser: MiddlewareHandler<Env>): void {
  app.use("/v1/*", requireUser);
  app.use("/v2/*", requireUser);

  const user = (c: Context<Env>) => c.get("userId");

  app.post("/v1/responses", async (c) => {
    const request = await body(c);
    if (request.stream !== true) throw new BadRequest("stream must be true");
    const isOutput = Array.isArray(request.input) && isObject(request.input[0]) && request.input[0].type === "function_call_output";
    return answer(c, isOutput ? engine.continueWithOutput(user(c), request) : engine.startMessage(user(c), request));
  });
  app.post("/v1/responses/:id/approve_tool", async (c) => answer(c, engine.approve(user(c), c.req.param("id"), await body(c))));
  app.post("/v1/responses/:id/cancel", (c) => {
    engine.cancel(user(c), c.req.param("id"));
    return c.json({ ok: true });
  });
  app.get("/v1/responses/:id", (c) => {
    if (c.req.query("stream") !== "true") {
      const turn = engine.turn(user(c), c.req.param("id"));
      return c.json({ id: turn.id, status: turn.ended ? "completed" : "in_progress", job_id: turn.job.id });
    }
    const after = c.req.query("after_seq");
    if (after !== undefined && !/^\d+$/.test(after)) throw new BadRequest("after_seq must be a whole number");
    const stream = engine.reattach(user(c), c.req.param("id"), after === undefined ? null : Number(after));
    return new Response(stream, { headers: { "Content-Type": "text/event-stream; charset=utf-8", "Cache-Control": "no-cache" } });
  });

  // A job the turns did not make is a scene's job, which the chat pages answer for.
  app.get("/v2/jobs/:id", (c, next) => (engine.hasJob(c.req.param("id")) ? c.json(engine.snapshot(user(c), c.req.param("id"))) : next()));
  app.post("/v2/messages", async (c) => c.json(engine.postMessage(user(c), await body(c))));
  const ok = (c: Context) => c.json({ ok: true });
  app.post("/v2/messages/:id/send-now", (c) => (engine.sendNow(user(c), c.req.param("id")), ok(c)));
  app.post("/v2/messages/:id/withdraw", (c) => (engine.withdraw(user(c), c.req.param("id")), ok(c)));
  app.post("/v2/messages/:id/reschedule", async (c) => c.json(engine.reschedule(user(c), c.req.param("id"), (await body(c)).at)));
  app.post("/v2/plans/:id/cancel", (c) => (engine.cancelPlan(user(c), c.req.param("id")), ok(c)));
  app.post("/v2/waits/:id/now", (c) => (engine.endWait(user(c), c.req.param("id")), ok(c)));
  app.post("/v2/waits/:id/reschedule", async (c) => {
    engine.moveWait(user(c), c.req.param("id"), (await body(c)).at);
    return ok(c);
  });
}
