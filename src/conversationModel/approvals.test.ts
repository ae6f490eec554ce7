import { describe, expect, it } from "vitest";
import type { ToolCall } from "./records";
import { alwaysPrefix, countAwaitingApproval, showsProgramApproval } from "./approvals";

const step = (status: ToolCall["status"], form?: string): ToolCall => ({
  id: `s${Math.random()}`,
  name: "step",
  input: {},
  status,
  ...(form ? { awaits: { form } } : {}),
});

describe("alwaysPrefix", () => {
  it.each([
    ["the first command-like field with a word", { command: "  ", sql: "   select * from t" }, { field: "sql", prefix: "select" }],
    ["a path-like program", { cmd: "./build.sh --fast" }, { field: "cmd", prefix: "./build.sh" }],
    ["no such field", { path: "/tmp" }, undefined],
    ["an option as the first word", { command: "--force rm" }, undefined],
    ["a wildcard", { command: "/* x" }, undefined],
    ["shell punctuation glued to the word", { command: "ls; rm -rf ~" }, undefined],
    ["a first field that is not plain does not fall through", { command: "a|b", sql: "select 1" }, undefined],
  ])("%s", (_, input, prefix) => expect(alwaysPrefix(input)).toEqual(prefix));
});

describe("approval predicates", () => {
  it("counts the suspended calls that wait for approval, and none for no list", () => {
    expect(countAwaitingApproval([step("suspended", "approve"), step("suspended", "secret"), step("running", "approve")])).toBe(1);
    expect(countAwaitingApproval(undefined)).toBe(0);
  });

  it.each([
    ["an ordinary call", { name: "send", target: "client" }, [], true],
    ["a program run on this computer", { name: "run_program", target: "client" }, [], false],
    ["a program whose suspended step waits for a secret", { name: "run_program" }, [step("suspended", "secret")], false],
    ["a program with a step to approve", { name: "run_program" }, [step("suspended", "approve"), step("suspended", "event")], true],
    ["a program with no suspended step", { name: "run_program" }, [step("running")], true],
  ] as const)("%s", (_, call, steps, shows) => expect(showsProgramApproval(call, steps)).toBe(shows));
});
