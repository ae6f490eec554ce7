import { describe, expect, it } from "vitest";
import type { ToolCall } from "./records";
import { clipText, creditsUrl, errorHeading, errorTitle, lastStepResult, programResult, summarizeValue } from "./errorTitles";

describe("errorTitle", () => {
  const quota = '[openai] 429 {"error":{"message":"You exceeded your current quota","code":"insufficient_quota"}}';
  const overloaded = 'anthropic 529 {"type":"error","error":{"type":"overloaded_error","message":null}}';
  it.each<[string, string | null, Partial<ReturnType<typeof errorTitle>>]>([
    ["cancelled", "Cancelled", { title: "Stopped", message: "The turn was cancelled before a reply finished.", isClean: true, tone: "status" }],
    ["canceled with one l", " canceled ", { title: "Stopped", isClean: true, tone: "status" }],
    ["a plain text", "Something broke", { title: "Couldn't complete", message: "Something broke", isClean: true }],
    ["nothing", null, { title: "Couldn't complete", message: "", isClean: true }],
    ["a bare code followed by words is plain", "500 went wrong", { title: "Couldn't complete", message: "500 went wrong", isClean: true }],
    ["a bracketed tag, a code and a JSON body", quota, { title: "Rate limit reached · openai", message: "You exceeded your current quota", isClean: false, raw: quota }],
    ["a code is read only at the start; an unbracketed word is no tag", overloaded, { title: "Provider overloaded", message: "overloaded_error", isClean: false }],
    ["a marker without a code or known words", "Error 500", { title: "Error", message: "Error 500", isClean: false }],
    ["the number code of the body is used", 'failed {"error":{"message":"nope","code":401}}', { title: "Authentication failed", message: "nope" }],
    ["the status of the body when there is no code", 'x {"error":{"message":"m","status":404}}', { title: "Not found", message: "m" }],
    ["a leading code wins over the body's code", '[p] 402 {"error":{"message":"m","code":500}}', { title: "Out of credits · p", message: "m" }],
    ["the top-level message when the error has none", '{"message":"Model is busy, high demand"}', { title: "Provider unavailable", message: "Model is busy, high demand" }],
    ["a body that is not JSON falls back to the text before it", "[gw] 503 Service down :: trace {oops", { title: "Provider unavailable · gw", message: "Service down" }],
    ["nothing left gives the whole text", "[x] 400 {not json", { title: "Invalid request · x", message: "[x] 400 {not json" }],
  ])("%s", (_name, text, expected) => {
    expect(errorTitle(text)).toMatchObject(expected);
  });
});

describe("errorHeading", () => {
  it.each<[number | null, string, string]>([
    [429, "", "Rate limit reached"],
    [null, "Rate-limit hit", "Rate limit reached"],
    [null, "ratelimited", "Rate limit reached"],
    [null, "RESOURCE_EXHAUSTED", "Rate limit reached"],
    [402, "", "Out of credits"],
    [403, "", "Authentication failed"],
    [null, "Invalid API key", "Authentication failed"],
    [null, "model not found", "Not found"],
    [408, "", "Timed out"],
    [null, "request timeout", "Timed out"],
    [529, "", "Provider overloaded"],
    [503, "", "Provider unavailable"],
    [599, "invalid", "Provider unavailable"],
    [400, "", "Invalid request"],
    [418, "teapot", "Error"],
    [null, "", "Error"],
  ])("%s %s", (code, message, heading) => {
    expect(errorHeading(code, message)).toBe(heading);
  });
});

describe("creditsUrl", () => {
  it.each<[string, string | null, string | null, string | null, string | null]>([
    ["neither token nor scene", "https://svc.example", null, null, "https://svc.example/account"],
    ["token and scene, in that order, encoded", "https://svc.example", "t k&1", "scn/1", "https://svc.example/account?token=t+k%261&scene_id=scn%2F1"],
    ["scene alone", "http://127.0.0.1:9", null, "s", "http://127.0.0.1:9/account?scene_id=s"],
    ["no base gives no link", null, "t", null, null],
    ["a base that is not a web address gives no link", "javascript:alert(1)//", "t", null, null],
  ])("%s", (_name, base, token, scene, expected) => {
    expect(creditsUrl(base, token, scene)).toBe(expected);
  });
});

describe("clipText", () => {
  it.each([
    ["collapses white space", "  a \n\t b  ", 80, "a b"],
    ["exactly the limit stays", "abcde", 5, "abcde"],
    ["longer is cut to limit − 1 and an ellipsis", "abcdef", 5, "abcd…"],
    ["never cuts a surrogate pair", "ab😀😀😀", 4, "ab😀…"],
  ])("%s", (_name, text, limit, expected) => {
    expect(clipText(text, limit)).toBe(expected);
  });
});

describe("summarizeValue", () => {
  const long = "x".repeat(100);
  it.each<[string, unknown, string]>([
    ["null", null, ""],
    ["a text is clipped", long, `${"x".repeat(79)}…`],
    ["a number", 3, "3"],
    ["a boolean", false, "false"],
    ["a list has no singular", [{ title: "One" }], "1 items · One"],
    ["an empty list", [], ""],
    ["text content first", { content: [{ type: "image" }, { type: "text", text: " hi " }], title: "T" }, "hi"],
    ["a text key in order", { id: "i", name: "N", summary: " " }, "N"],
    ["a list key labels the count", { results: [{ title: "First" }, { title: "Second" }] }, "2 results · First"],
    ["an empty list ends the search even with a count", { results: [], count: 4 }, ""],
    ["list labels lose _ and -", { screenshots: [1, 2] }, "2 screenshots · 1"],
    ["data as a list is items", { data: [{ name: "a" }] }, "1 items · a"],
    ["a nested object", { payload: { body: { message: "deep" } } }, "deep"],
    ["a count with a type", { count: 5, type: "open_issue" }, "5 open issue"],
    ["a count without a type", { total_items: 9 }, "9 items"],
    ["an entry without a pick key is summarised itself", { items: [{ content: [{ type: "text", text: "inner" }] }] }, "1 items · inner"],
    ["too deep gives nothing", { data: { data: { data: { data: { title: "x" } } } } }, ""],
    ["anything else", { flag: { x: 1 } }, ""],
  ])("%s", (_name, value, expected) => {
    expect(summarizeValue(value)).toBe(expected);
  });
});

describe("programResult", () => {
  it.each<[string, unknown, string]>([
    ["not an object", "done", "done"],
    ["a preferred text binding wins over a later one", { bindings: { report: "The report", notes: "later notes" } }, "The report"],
    ["the last preferred one", { bindings: { summary: "s1", final_answer: "s2" } }, "s2"],
    ["else the last text", { bindings: { a: "first", b: "second", c: "  " } }, "second"],
    ["else the last summary", { bindings: { a: { title: "A" }, b: { title: "B" } } }, "B"],
    ["else the unbound values from the end", { bindings: {}, unbound: [{ title: "u1" }, { title: "u2" }] }, "u2"],
    ["a list binding gives its list summary", { bindings: { open_issues: [{}, {}], x: [] } }, "2 items"],
    ["nothing", {}, ""],
  ])("%s", (_name, output, expected) => {
    expect(programResult(output)).toBe(expected);
  });

  it("lastStepResult takes the last completed step with a result", () => {
    const step = (id: string, status: ToolCall["status"], output: unknown): ToolCall => ({ id, name: "s", input: {}, status, output });
    expect(lastStepResult([step("1", "completed", "one"), step("2", "completed", {}), step("3", "running", "three")])).toBe("one");
    expect(lastStepResult([step("1", "failed", "x")])).toBe("");
  });
});
