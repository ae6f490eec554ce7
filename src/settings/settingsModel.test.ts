import { describe, expect, it } from "vitest";
import type { Scene } from "../lib/types";
import { cleanHandle, ruleSub, ruleTitle, valuesOf, withoutRule } from "./settingsModel";

const scene = (extra: Partial<Scene>): Scene => ({ id: "scn_a", name: "Alpha", parent_id: "w", ...extra });

describe("cleanHandle", () => {
  it.each([
    ["  Launch Plan  ", "launch-plan"],
    ["Q3   Board\tPack", "q3-board-pack"],
    ["already-clean", "already-clean"],
    ["   ", ""],
  ])("%j becomes %j", (typed, handle) => {
    expect(cleanHandle(typed)).toBe(handle);
  });
});

describe("valuesOf", () => {
  it("reads missing flags as on and members may hide unless only admins may", () => {
    expect(valuesOf(scene({}))).toMatchObject({ handle: "", description: "", visible: true, notify: true, approve: true, membersCanHide: true, rules: [] });
    expect(
      valuesOf(scene({ is_visible_to_org: false, notify_on_complete: false, settings: { requireApproval: false, privateScenes: "admins" as never } })),
    ).toMatchObject({ visible: false, notify: false, approve: false, membersCanHide: false });
  });

  it("shows only the rules that name a tool", () => {
    const values = valuesOf(scene({ settings: { approvalRules: [{ tool: "send_mail" }, { prefix: "rm" }, "junk", { tool: "" }, { tool: "exec", prefix: "git" }] } }));
    expect(values.rules.map((r) => r.tool)).toEqual(["send_mail", "exec"]);
  });
});

describe("withoutRule", () => {
  it("removes the shown rule at the position and keeps entries the client does not show", () => {
    const stored = [{ tool: "a" }, { note: "from elsewhere" }, { tool: "b" }, { tool: "c" }];
    expect(withoutRule(stored, 1)).toEqual([{ tool: "a" }, { note: "from elsewhere" }, { tool: "c" }]);
    expect(withoutRule(stored, 0)).toEqual([{ note: "from elsewhere" }, { tool: "b" }, { tool: "c" }]);
  });
});

describe("rule lines", () => {
  it.each([
    [{ tool: "exec" }, "exec", "Any call"],
    [{ tool: "exec", prefix: "git push" }, "exec · git push …", 'Commands starting with "git push"'],
    [{ tool: "send", added_at: "2026-03-05T10:00:00Z" }, "send", "Any call · added 2026-03-05"],
    [{ tool: "send", added_at: "not a date" }, "send", "Any call"],
  ])("%j", (rule, title, sub) => {
    expect(ruleTitle(rule)).toBe(title);
    expect(ruleSub(rule, (d) => d.toISOString().slice(0, 10))).toBe(sub);
  });
});
