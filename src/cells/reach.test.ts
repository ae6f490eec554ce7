import { describe, expect, it } from "vitest";
import { reachBody, reachOps, reachRule, reachSentence, ReachSaver, readReach, type CellReach, type ReachBody, type ReachOp, type ReachTarget } from "./reach";

const op = (path: string, effect: string, extra: Partial<ReachOp> = {}): ReachOp => ({ path, label: path, effect, ...extra });
const target = (value: string, ops: ReachOp[], extra: Partial<ReachTarget> = {}): ReachTarget => ({ value, name: value, kind: "Table", ops, ...extra });
const view = (extra: Partial<CellReach>): CellReach => readReach({ editable: true, ...extra });

describe("reachRule", () => {
  it.each([
    ["off", op("read", "off"), "off"],
    ["asks has no rule", op("read", "asks"), undefined],
    ["inherited has no rule", op("read", "runs", { inherited: "Acme" }), undefined],
    ["runs keeps the revision", op("read", "runs", { revision: 7 }), { runs: true, revision: 7 }],
    ["runs keeps the trimmed condition", op("actions/send", "runs", { when: "  weekdays " }), { runs: true, when: "weekdays" }],
    ["a condition of only spaces is not stored", op("actions/send", "runs", { when: "   " }), { runs: true }],
  ])("%s", (_name, given, rule) => {
    expect(reachRule(given)).toEqual(rule);
  });
});

describe("the three changes", () => {
  const base = view({
    reads: [
      target("ast_a", [op("read", "runs", { revision: 3 }), op("actions/send", "off"), op("write", "asks")]),
      target("scn_b", [op("read", "runs"), op("list", "asks", { inherited: "Acme" })]),
    ],
    offers: [
      { value: "ast_c", name: "C", kind: "Table" },
      { value: "ast_d", name: "D", kind: "Table", refuse: "Not yours" },
    ],
  });

  it.each<[string, Parameters<typeof reachBody>[1], ReachBody | null]>([
    [
      "Asks on an op that ran removes its key",
      { kind: "set", target: "ast_a", path: "read", change: { effect: "asks" } },
      { reads: ["ast_a", "scn_b"], ops: { "ast_a/actions/send": "off", "scn_b/read": { runs: true } } },
    ],
    [
      "Off is stored as off",
      { kind: "set", target: "ast_a", path: "write", change: { effect: "off" } },
      { reads: ["ast_a", "scn_b"], ops: { "ast_a/read": { runs: true, revision: 3 }, "ast_a/actions/send": "off", "ast_a/write": "off", "scn_b/read": { runs: true } } },
    ],
    [
      "an inherited op set to Off becomes the cell's own rule",
      { kind: "set", target: "scn_b", path: "list", change: { effect: "off" } },
      { reads: ["ast_a", "scn_b"], ops: { "ast_a/read": { runs: true, revision: 3 }, "ast_a/actions/send": "off", "scn_b/read": { runs: true }, "scn_b/list": "off" } },
    ],
    [
      "a condition on an op that runs",
      { kind: "set", target: "scn_b", path: "read", change: { when: " at night " } },
      { reads: ["ast_a", "scn_b"], ops: { "ast_a/read": { runs: true, revision: 3 }, "ast_a/actions/send": "off", "scn_b/read": { runs: true, when: "at night" } } },
    ],
    ["stopping drops the target's rules and id", { kind: "stop", target: "ast_a" }, { reads: ["scn_b"], ops: { "scn_b/read": { runs: true } } }],
    [
      "adding appends the offer",
      { kind: "add", value: "ast_c" },
      { reads: ["ast_a", "scn_b", "ast_c"], ops: { "ast_a/read": { runs: true, revision: 3 }, "ast_a/actions/send": "off", "scn_b/read": { runs: true } } },
    ],
    ["a refused offer is not added", { kind: "add", value: "ast_d" }, null],
    ["a target no longer read is skipped", { kind: "stop", target: "ast_gone" }, null],
    ["an effect already in place is skipped", { kind: "set", target: "ast_a", path: "write", change: { effect: "asks" } }, null],
  ])("%s", (_name, intent, body) => {
    expect(reachBody(base, intent)).toEqual(body);
  });

  it("reachOps can leave a target out", () => {
    expect(reachOps(base, "ast_a")).toEqual({ "scn_b/read": { runs: true } });
  });
});

describe("reachSentence", () => {
  it.each([
    [
      "limits with a cell, two layers, one run and three asks",
      view({
        limits: true,
        reads: [
          target("ast_a", [op("read", "runs"), op("write", "asks")]),
          target("lyr_1", [op("read", "asks")], { kind: "Layer · Design" }),
          target("scn_2", [op("read", "asks")], { kind: "Scene" }),
        ],
      }),
      "Also reads 1 cell and 2 layers. 1 op runs without asking, 3 ask first.",
    ],
    ["limits and nothing read", view({ limits: true }), "Only its own layer."],
    [
      "limits, a deleted target left out of the counts",
      view({ limits: true, reads: [target("ast_a", [op("read", "asks")]), target("ast_b", [op("read", "runs")], { broken: true })] }),
      "Also reads 1 cell. 0 ops run without asking, 1 asks first. 1 target deleted.",
    ],
    [
      "a formula, slots and grants",
      view({
        code: [
          { name: "A", address: "=A1" },
          { name: "B", address: "=B1" },
        ],
        slots: [
          { label: "Owner", name: "Ada" },
          { label: "Reviewer", name: null },
          { label: "Lead", name: "Noor" },
        ],
        grants: ["mail.send"],
      }),
      "Its formula reads 2 cells. Uses Ada, Noor. 1 tool can run without asking.",
    ],
  ])("%s", (_name, given, sentence) => {
    expect(reachSentence(given)).toBe(sentence);
  });
});

describe("ReachSaver", () => {
  function held() {
    const sent: ReachBody[] = [];
    const answers: ((value: unknown) => void)[] = [];
    const failures: ((error: Error) => void)[] = [];
    const send = (body: ReachBody) => {
      sent.push(body);
      return new Promise((resolve, reject) => {
        answers.push(resolve);
        failures.push(reject);
      });
    };
    return { sent, answers, failures, send };
  }
  const start = view({ reads: [target("ast_a", [op("read", "asks"), op("write", "asks")])] });
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
  // The service's answer to a body: each effect as the rule says.
  const answerFor = (body: ReachBody) =>
    view({
      reads: body.reads.map((value) =>
        target(value, ["read", "write"].map((path) => {
          const rule = body.ops[`${value}/${path}`];
          return op(path, rule === "off" ? "off" : rule ? "runs" : "asks");
        })),
      ),
    });

  it("sends a change made during a save after its answer, built on that answer", async () => {
    const service = held();
    const shown: CellReach[] = [];
    const saver = new ReachSaver(start, service.send, (answer) => shown.push(answer), () => {});
    saver.push({ kind: "set", target: "ast_a", path: "read", change: { effect: "runs" } });
    saver.push({ kind: "set", target: "ast_a", path: "write", change: { effect: "off" } });
    await flush();
    expect(service.sent).toHaveLength(1);
    service.answers[0](answerFor(service.sent[0]));
    await flush();
    expect(service.sent).toHaveLength(2);
    expect(service.sent[1]).toEqual({ reads: ["ast_a"], ops: { "ast_a/read": { runs: true }, "ast_a/write": "off" } });
    service.answers[1](answerFor(service.sent[1]));
    await flush();
    expect(shown.map((v) => v.reads[0].ops.map((o) => o.effect))).toEqual([
      ["runs", "asks"],
      ["runs", "off"],
    ]);
  });

  it("after a refusal builds the next change on what the service last accepted", async () => {
    const service = held();
    const errors: unknown[] = [];
    const saver = new ReachSaver(start, service.send, () => {}, (error) => errors.push(error));
    saver.push({ kind: "set", target: "ast_a", path: "read", change: { effect: "runs" } });
    saver.push({ kind: "set", target: "ast_a", path: "write", change: { effect: "off" } });
    await flush();
    service.failures[0](new Error('{"error":"no"}'));
    await flush();
    expect(errors).toHaveLength(1);
    expect(service.sent[1]).toEqual({ reads: ["ast_a"], ops: { "ast_a/write": "off" } });
  });

  it("skips a waiting change the answer made pointless, and drops answers once closed", async () => {
    const service = held();
    const shown: CellReach[] = [];
    const saver = new ReachSaver(start, service.send, (answer) => shown.push(answer), () => {});
    saver.push({ kind: "stop", target: "ast_a" });
    saver.push({ kind: "set", target: "ast_a", path: "write", change: { effect: "off" } });
    await flush();
    service.answers[0](answerFor(service.sent[0]));
    await flush();
    expect(service.sent).toHaveLength(1);
    expect(shown).toHaveLength(1);

    const later = held();
    const dropped: CellReach[] = [];
    const closing = new ReachSaver(start, later.send, (answer) => dropped.push(answer), () => {});
    closing.push({ kind: "set", target: "ast_a", path: "read", change: { effect: "runs" } });
    await flush();
    closing.close();
    later.answers[0](answerFor(later.sent[0]));
    await flush();
    expect(dropped).toEqual([]);
  });
});
