import { describe, expect, it } from "vitest";
import { AGENT_CANDIDATE, findMentionQuery, insertMention, rankMentionCandidates, withAgentCandidate, type MentionCandidate } from "./mentions";

const person = (username: string, name: string | null = null): MentionCandidate => ({ username, name, avatarUrl: null, kind: "person" });

describe("findMentionQuery", () => {
  it.each([
    ["at the start", "@jo", 3, { start: 0, end: 3, query: "jo" }],
    ["after a space", "hi @jo", 6, { start: 3, end: 6, query: "jo" }],
    ["empty query", "hi @", 4, { start: 3, end: 4, query: "" }],
    ["after an opening bracket", "(@ma", 4, { start: 1, end: 4, query: "ma" }],
    ["after a square bracket", "[@ma", 4, { start: 1, end: 4, query: "ma" }],
    ["after a quote", "'@a.b-c_d", 9, { start: 1, end: 9, query: "a.b-c_d" }],
    ["inside an e-mail address", "mail me at jo@example", 21, null],
    ["a space after the handle closes it", "hi @jo there", 12, null],
    ["a letter outside the handle's set", "hi @jö", 6, null],
    ["no at sign", "hello", 5, null],
    ["only the text before the caret counts", "hi @jo", 2, null],
    ["the last at sign wins", "@ann and @bo", 12, { start: 9, end: 12, query: "bo" }],
  ])("%s", (_label, text, caret, expected) => {
    expect(findMentionQuery(text, caret)).toEqual(expected);
  });
});

describe("rankMentionCandidates", () => {
  const john = person("john", "Zed");
  const maxjo = person("maxjo");
  const many = [AGENT_CANDIDATE, ...["a1", "a2", "a3", "a4", "a5", "a6", "a7"].map((u) => person(u))];

  it.each([
    ["a prefix ranks over a match inside, whatever the list's order", [maxjo, john], "jo", ["john", "maxjo"]],
    ["the name counts like the handle", [person("zz", "Joanna"), maxjo], "JO", ["zz", "maxjo"]],
    ["ties keep the candidates' order", [person("joe"), john], "jo", ["joe", "john"]],
    ["no match drops the candidate", [john, person("ann")], "jo", ["john"]],
    ["an empty query lists everyone in order, at most six", many, "", ["agent", "a1", "a2", "a3", "a4", "a5"]],
  ])("%s", (_label, candidates, query, expected) => {
    expect(rankMentionCandidates(candidates, query).map((c) => c.username)).toEqual(expected);
  });

  it("puts the agent first unless the list holds one, and offers none without a list", () => {
    expect(withAgentCandidate([john]).map((c) => c.username)).toEqual(["agent", "john"]);
    const ownAgent = { ...person("helper"), kind: "agent" as const };
    expect(withAgentCandidate([john, ownAgent]).map((c) => c.username)).toEqual(["john", "helper"]);
    expect(withAgentCandidate(undefined)).toEqual([]);
  });
});

describe("insertMention", () => {
  it.each([
    ["at the end", "hi @jo", 6, "hi @john ", 9],
    ["keeps the text behind the caret after the space", "hi @jo, see", 6, "hi @john , see", 9],
  ])("%s", (_label, text, caret, expectedText, expectedCaret) => {
    const mention = findMentionQuery(text, caret)!;
    expect(insertMention(text, mention, "john")).toEqual({ text: expectedText, caret: expectedCaret });
  });
});
