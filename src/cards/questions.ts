// Reading an agent's questions and putting the person's picks into the answers it reads back.
import { isPlainRecord } from "../lib/records";

export type QuestionOption = { label: string; description?: string };
export type Question = { question: string; multiSelect: boolean; options: QuestionOption[] };
export type Answers = Record<string, string | string[]>;

const TEXT_KEYS = ["question", "text", "prompt", "label"] as const;

function readOption(item: unknown): QuestionOption | null {
  if (typeof item === "string") return { label: item };
  if (!isPlainRecord(item) || typeof item.label !== "string") return null;
  return typeof item.description === "string" ? { label: item.label, description: item.description } : { label: item.label };
}

export function readQuestions(input: Record<string, unknown> | undefined): Question[] {
  const items = input?.questions;
  if (!Array.isArray(items)) return [];
  return items.flatMap((item): Question[] => {
    if (!isPlainRecord(item)) return [];
    const text = TEXT_KEYS.map((key) => item[key]).find((value) => typeof value === "string" && value.trim() !== "");
    if (typeof text !== "string") return [];
    const options = Array.isArray(item.options) ? item.options.map(readOption).filter((option) => option !== null) : [];
    return [{ question: text, multiSelect: item.multiSelect === true, options }];
  });
}

/**
 * The key each question's answer is stored under: its text, and for a text asked again
 * "text (2)", "text (3)", so that a later question never overwrites an earlier answer.
 */
export function answerKeys(questions: readonly Question[]): string[] {
  const used = new Set<string>();
  return questions.map(({ question }) => {
    let key = question;
    for (let n = 2; used.has(key); n++) key = `${question} (${n})`;
    used.add(key);
    return key;
  });
}

/** `picks[i]` holds question i's picked labels in the order they were picked. */
export function buildAnswers(questions: readonly Question[], picks: readonly (readonly string[])[], typed: readonly string[]): Answers {
  const keys = answerKeys(questions);
  const answers: Answers = {};
  questions.forEach((question, index) => {
    const chosen = picks[index] ?? [];
    const text = typed[index] ?? "";
    const hasText = text.trim() !== "";
    if (question.multiSelect) answers[keys[index]] = hasText ? [...chosen, text] : [...chosen];
    else answers[keys[index]] = hasText ? text : (chosen[0] ?? "");
  });
  return answers;
}

export function optionBadge(index: number): string {
  return index >= 0 && index < 26 ? String.fromCharCode(65 + index) : String(index + 1);
}

/** The answers a finished call carries, when they are an object with something in it. */
export function outputAnswers(output: unknown): Answers | undefined {
  let value = output;
  if (typeof value === "string") {
    try {
      value = JSON.parse(value);
    } catch {
      return undefined;
    }
  }
  const answers = isPlainRecord(value) ? value.answers : undefined;
  return isPlainRecord(answers) && Object.keys(answers).length > 0 ? (answers as Answers) : undefined;
}
