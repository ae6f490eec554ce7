import { describe, expect, it } from "vitest";
import { buildAnswers, optionBadge, outputAnswers, readQuestions, type Question } from "./questions";

const single = (question: string, ...labels: string[]): Question => ({ question, multiSelect: false, options: labels.map((label) => ({ label })) });
const multi = (question: string, ...labels: string[]): Question => ({ ...single(question, ...labels), multiSelect: true });

describe("readQuestions", () => {
  it("takes the first non-blank text key, drops malformed items and options", () => {
    const input = {
      questions: [
        { question: "  ", text: "Which **port**?", prompt: "ignored", options: ["A", { label: "B", description: "why" }, { label: 3 }, 7, null] },
        { label: "Pick many", multiSelect: true, options: "not a list" },
        "loose text",
        { options: ["orphan"] },
        { prompt: "Why?", multiSelect: "yes" },
      ],
    };
    expect(readQuestions(input)).toEqual([
      { question: "Which **port**?", multiSelect: false, options: [{ label: "A" }, { label: "B", description: "why" }] },
      { question: "Pick many", multiSelect: true, options: [] },
      { question: "Why?", multiSelect: false, options: [] },
    ]);
  });

  it.each([[{}], [{ questions: "x" }], [undefined]])("finds no questions in %j", (input) => {
    expect(readQuestions(input)).toEqual([]);
  });
});

describe("buildAnswers", () => {
  it.each([
    ["a pick", [single("Q", "Yes", "No")], [["No"]], [""], { Q: "No" }],
    ["typed text wins over a pick", [single("Q", "Yes")], [["Yes"]], ["maybe"], { Q: "maybe" }],
    ["blank typed text falls back to the pick", [single("Q", "Yes")], [["Yes"]], ["  "], { Q: "Yes" }],
    ["nothing chosen", [single("Q", "Yes")], [[]], [""], { Q: "" }],
    ["multi keeps pick order, then the text", [multi("M", "A", "B")], [["B", "A"]], ["C too"], { M: ["B", "A", "C too"] }],
    ["multi with nothing", [multi("M", "A")], [[]], [" "], { M: [] }],
    [
      "a repeated question text keeps both answers",
      [single("Same", "x", "y"), single("Same", "x", "y"), single("Same (2)", "z")],
      [["x"], ["y"], ["z"]],
      ["", "", ""],
      { Same: "x", "Same (2)": "y", "Same (2) (2)": "z" },
    ],
  ])("%s", (_name, questions, picks, typed, expected) => {
    expect(buildAnswers(questions, picks, typed)).toEqual(expected);
  });
});

describe("optionBadge and outputAnswers", () => {
  it.each([
    [0, "A"],
    [25, "Z"],
    [26, "27"],
    [99, "100"],
  ])("badge %i is %s", (index, badge) => {
    expect(optionBadge(index)).toBe(badge);
  });

  it.each([
    [{ answers: { Q: "Yes" } }, { Q: "Yes" }],
    ['{"answers":{"Q":["a"]}}', { Q: ["a"] }],
    [{ answers: {} }, undefined],
    [{ answers: ["Yes"] }, undefined],
    ["not json", undefined],
    [undefined, undefined],
  ])("reads %j", (output, expected) => {
    expect(outputAnswers(output)).toEqual(expected);
  });
});
