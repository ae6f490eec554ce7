import { describe, expect, it } from "vitest";
import type { ConfigField } from "./configFields";
import { settingsPatch, shownFields, startValues, withFieldOptions } from "./fieldsEditor";

const f = (id: string, kind: string, extra: Omit<Partial<ConfigField>, "type"> & { options?: { value: string; label: string }[] } = {}): ConfigField => {
  const { options, ...rest } = extra;
  return { id, label: id, type: options ? { kind, options } : { kind }, ...rest };
};

const fields: ConfigField[] = [
  f("head", "header"),
  f("repo", "text"),
  f("token", "secret"),
  f("private", "boolean"),
  f("branch", "select", { visibleWhen: { field: "private", value: "true" }, options: [{ value: "main", label: "main" }] }),
  f("depth", "number", { defaultValue: 5 }),
];
const stored = { repo: "acme/site", token: "ghp_x", extra: { kept: true } };

describe("startValues and shownFields", () => {
  it("starts secrets empty, then stored, default, false or empty", () => {
    expect(startValues(fields, stored)).toEqual({ head: "", repo: "acme/site", token: "", private: false, branch: "", depth: 5 });
  });
  it("leaves out decoration and fields hidden by the current values", () => {
    expect(shownFields(fields, { private: false }).map((x) => x.id)).toEqual(["repo", "token", "private", "depth"]);
    expect(shownFields(fields, { private: true }).map((x) => x.id)).toEqual(["repo", "token", "private", "branch", "depth"]);
  });
  it("gives a select with computed options exactly those options", () => {
    const [, , , , branch, depth] = withFieldOptions(fields, { branch: [{ value: "dev", label: "dev" }], depth: [{ value: "1", label: "1" }] });
    expect(branch.type).toEqual({ kind: "select", options: [{ value: "dev", label: "dev" }] });
    expect(depth.type).toEqual({ kind: "number" });
  });
});

describe("settingsPatch", () => {
  const start = startValues(fields, stored);
  it.each([
    ["nothing changed", start, "Repo cell", null],
    ["a name of only spaces is no change", start, "   ", null],
    ["the name trimmed", start, "  New name ", { name: "New name", commit: true }],
    [
      "a changed field sends the whole stored fields, the secret untouched",
      { ...start, repo: "acme/app" },
      "Repo cell",
      { fields: { repo: "acme/app", token: "ghp_x", extra: { kept: true } }, commit: true },
    ],
    [
      "a typed secret is sent",
      { ...start, token: "ghp_new" },
      "Repo cell",
      { fields: { repo: "acme/site", token: "ghp_new", extra: { kept: true } }, commit: true },
    ],
    ["a change to a field that is now hidden is no change", { ...start, branch: "main", private: false }, "Repo cell", null],
    [
      "a change to a shown dependent field counts",
      { ...start, private: true, branch: "main" },
      "Repo cell",
      { fields: { repo: "acme/site", token: "ghp_x", extra: { kept: true }, private: true, branch: "main" }, commit: true },
    ],
    ["an emptied number is a change to null", { ...start, depth: null }, "Repo cell", { fields: { ...stored, depth: null }, commit: true }],
  ])("%s", (_name, values, name, patch) => {
    expect(settingsPatch(fields, values, stored, name, "Repo cell")).toEqual(patch);
  });
});
