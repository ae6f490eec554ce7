import { describe, expect, it } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import { CARD_FIELDS, credentialFieldKey, credentialRecord, formsFromItems, missingRequired, requestBody, requestToken, securePage, type CredentialForm } from "./credentials";

describe("credentialFieldKey", () => {
  it.each([
    ["apiKey", "API_KEY"],
    ["api key", "API_KEY"],
    ["  api-key  ", "API_KEY"],
    ["clientID2fa", "CLIENT_ID2FA"],
    ["__x__", "X"],
    ["2fa code", ""],
    ["", ""],
    [42, ""],
  ])("%s gives %s", (value, key) => {
    expect(credentialFieldKey(value)).toBe(key);
  });
});

describe("formsFromItems", () => {
  it("a card, a provider and a secret with a site give a card form, an account and a private secret", () => {
    const forms = formsFromItems([
      { kind: "card", why: "to pay" },
      { provider: " GitHub ", why: "repos" },
      { name: "Shop password", site: "shop.example" },
    ]);
    expect(forms).toEqual([
      { kind: "card", title: "Card", why: "to pay", fields: CARD_FIELDS },
      { kind: "account", title: "GitHub account", why: "repos", provider: "GitHub", fields: [] },
      { kind: "secret", title: "Shop password", why: "", audience: "mine", fields: [{ key: "value", label: "Shop password", hidden: true, required: true }] },
    ]);
  });

  it("a form item keeps its first use of each key, labels plain keys and reads hidden from the type", () => {
    const [form] = formsFromItems([
      {
        label: "Mail server",
        audience: "mine",
        fields: [
          { key: "userName", type: "username" },
          { name: "user name", label: "Again" },
          { label: "Pass word", required: false, placeholder: "••••" },
          { key: "9lives" },
          { key: "shown", hidden: false, type: "secret" },
        ],
      },
    ]);
    expect(form).toEqual({
      kind: "form",
      title: "Mail server",
      why: "",
      audience: "mine",
      fields: [
        { key: "USER_NAME", label: "User name", hidden: false, required: true },
        { key: "PASS_WORD", label: "Pass word", hidden: true, required: false, placeholder: "••••" },
        { key: "SHOWN", label: "Shown", hidden: false, required: true },
      ],
    });
  });

  it.each<[string, unknown, Partial<CredentialForm>[]]>([
    ["a form without a name", [{ fields: [{ key: "a" }] }], []],
    ["a form whose fields all fall away", [{ name: "x", fields: [{ key: "1" }] }], []],
    ["an account without a provider", [{ kind: "account" }], []],
    ["a secret without a name", [{ kind: "secret", provider: "Slack" }], []],
    ["a missing item", [null], []],
    ["not a list", "card", []],
    ["a shared secret by default, shown when its type is text", [{ label: "Team id", type: "text" }], [{ kind: "secret", audience: "shared", fields: [{ key: "value", label: "Team id", hidden: false, required: true }] }]],
    ["a form is shared unless mine", [{ name: "f", audience: "team", fields: [{ key: "a" }] }], [{ kind: "form", audience: "shared" }]],
  ])("%s", (_name, items, expected) => {
    const forms = formsFromItems(items);
    expect(forms).toHaveLength(expected.length);
    expected.forEach((form, index) => expect(forms[index]).toMatchObject(form));
  });
});

describe("where the card may send and link", () => {
  it.each([
    ["abc_DEF-123", "abc_DEF-123"],
    ["x".repeat(256), "x".repeat(256)],
    ["x".repeat(257), undefined],
    ["../../api/worlds", undefined],
    // Dots alone resolve to the folder above: "…/credential-requests/.." is "…/api/".
    [".", undefined],
    ["..", undefined],
    ["%2e%2e", undefined],
    ["a b", undefined],
    ["tok%2F", undefined],
    ["", undefined],
    [7, undefined],
  ])("token %s", (value, token) => {
    expect(requestToken(value)).toBe(token);
  });

  const base = "https://tovrel.example";
  it.each([
    ["/secure/req_1", "https://tovrel.example/secure/req_1"],
    ["https://tovrel.example/secure/req_1?x=1", "https://tovrel.example/secure/req_1?x=1"],
    ["javascript:alert(1)", undefined],
    ["https://tovrel.example.evil.test/secure", undefined],
    ["//evil.test/secure", undefined],
    ["http://tovrel.example/secure", undefined],
    ["", undefined],
  ])("secure page %s", (value, page) => {
    expect(securePage(value, base)).toBe(page);
  });
});

describe("the request body", () => {
  const forms: CredentialForm[] = [
    { kind: "secret", title: "A", why: "", audience: "shared", fields: [{ key: "value", label: "A", hidden: true, required: true }] },
    { kind: "form", title: "B", why: "", audience: "mine", fields: [{ key: "USER", label: "User", hidden: false, required: true }, { key: "NOTE", label: "Note", hidden: false, required: false }] },
    { kind: "account", title: "C", why: "", fields: [] },
  ];

  it("sends every field of every form in order, the picked audience for forms that have one, null otherwise", () => {
    expect(requestBody(forms, [{ value: "s3cret" }, { USER: "ana" }], "mine")).toEqual({
      values: [{ value: "s3cret" }, { USER: "ana", NOTE: "" }, {}],
      audiences: ["mine", "mine", null],
    });
    expect(requestBody(forms, [], undefined).audiences).toEqual(["shared", "mine", null]);
  });

  it.each<[string, Record<string, string>[], boolean]>([
    ["all required filled", [{ value: "x" }, { USER: "u" }], false],
    ["a required field of blanks", [{ value: "x" }, { USER: "   " }], true],
    ["an optional field left blank", [{ value: "x" }, { USER: "u", NOTE: " " }], false],
    ["nothing typed", [], true],
  ])("%s", (_name, typed, missing) => {
    expect(missingRequired(forms, typed)).toBe(missing);
  });
});

describe("credentialRecord", () => {
  const call = (extra: Partial<ToolCall>): ToolCall => ({ id: "c", name: "request_credentials", input: {}, status: "completed", ...extra });
  const names = { usr_ana: "Ana" };
  it.each<[string, Partial<ToolCall>, boolean, string, string]>([
    ["an account by a known member", { output: { accounts: [{ name: "Calendar" }], filled_by: "usr_ana" } }, false, "Connected Calendar · filled by Ana", "completed"],
    ["stored secrets and a nameless account", { output: { accounts: [{}], stored: ["API_KEY", "USER"], filled_by: "usr_zed" } }, false, "Connected account · Saved API_KEY, USER · filled by a member", "completed"],
    ["the input's filled object stands in", { status: "suspended", input: { filled: { stored: ["PIN"] } } }, false, "Saved PIN", "suspended"],
    ["just sent by this card", { status: "suspended" }, true, "Saved", "suspended"],
    ["filled elsewhere by someone", { output: { filled_by: "usr_ana" } }, false, "Saved · filled by Ana", "completed"],
    ["ended unfilled", { output: { filled: false } }, false, "Not provided", "rejected"],
    ["declined", { status: "rejected" }, false, "Not provided", "rejected"],
    ["failed with its error", { status: "failed", error: "no vault" }, false, "Could not be requested: no vault", "failed"],
    ["failed without one", { status: "failed" }, false, "Could not be requested: unknown error", "failed"],
  ])("%s", (_name, extra, sent, text, status) => {
    expect(credentialRecord(call(extra), sent, names)).toEqual({ text, status });
  });
});
