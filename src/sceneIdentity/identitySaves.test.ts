import { describe, expect, it } from "vitest";
import { identityFields, identitySaves } from "./identitySaves";
import type { IdentityChange } from "./SceneTitle";

function harness() {
  const sent: [string, IdentityChange][] = [];
  const answers: ((ok: boolean) => void)[] = [];
  const events: unknown[] = [];
  const save = identitySaves<string>({
    send: (sceneId, change) => {
      sent.push([sceneId, change]);
      return new Promise((resolve, reject) => answers.push((ok) => (ok ? resolve(`ok ${sent.length}`) : reject(new Error("no")))));
    },
    accepted: (sceneId, answer, unsent) => events.push(["accepted", sceneId, answer, unsent]),
    refused: (sceneId, _error, unsent) => events.push(["refused", sceneId, unsent]),
  });
  const answer = async (ok = true) => {
    answers.shift()!(ok);
    await new Promise((r) => setTimeout(r, 0));
  };
  return { save, sent, events, answer };
}

describe("identity saves", () => {
  it("send one at a time per scene and merge what came meanwhile, last value per key", async () => {
    const { save, sent, events, answer } = harness();
    save("s1", { tint: "111111" });
    save("s1", { name: "A" });
    save("s1", { tint: "222222" });
    save("s2", { name: "Other" });
    expect(sent).toEqual([
      ["s1", { tint: "111111" }],
      ["s2", { name: "Other" }],
    ]);
    await answer();
    // The first answer carries the unsent changes, so the screen keeps them.
    expect(events[0]).toEqual(["accepted", "s1", "ok 2", { name: "A", tint: "222222" }]);
    expect(sent[2]).toEqual(["s1", { name: "A", tint: "222222" }]);
    await answer();
    await answer();
    expect(sent).toHaveLength(3);
    expect(events.slice(1)).toEqual([
      ["accepted", "s2", "ok 3", null],
      ["accepted", "s1", "ok 3", null],
    ]);
  });

  it("a refusal does not stop the changes made after it", async () => {
    const { save, sent, events, answer } = harness();
    save("s1", { iconName: "bell", iconUrl: null });
    save("s1", { tint: "333333" });
    await answer(false);
    expect(events).toEqual([["refused", "s1", { tint: "333333" }]]);
    await answer(true);
    expect(sent.map(([, change]) => change)).toEqual([{ iconName: "bell", iconUrl: null }, { tint: "333333" }]);
    // A later change starts a new round at once.
    save("s1", { name: "B" });
    expect(sent).toHaveLength(3);
  });

  it("shows a change in the record's own keys, a cleared drawn icon included", () => {
    expect(identityFields({ iconName: "bell", iconUrl: null, tint: "ab12cd" })).toEqual({ icon_name: "bell", icon_url: null, tint: "ab12cd" });
    expect(identityFields(null)).toEqual({});
  });
});
