// What an SQL statement will do, for the card a person approves it on: its verb and how grave
// that is, the table, and a short summary of what it sets and where.
import type { ToolCall } from "./records";
import { statementOf } from "./cardKinds";
import { cardOf } from "./cardRecord";
import { rowCountOf } from "./mail";
import { plainText, tokenize, unquoted, type Dialect, type Token } from "./sqlTokens";

export type VerbTone = "add" | "danger" | "warn" | "accent";
export type QueryClause = { key: string; value: string };

export type QueryInfo = {
  sql: string;
  verb: string;
  verbTone: VerbTone;
  actionLabel: string;
  pastVerb: string;
  table: string;
  providerName: string;
  clauses: QueryClause[];
  affectedRows?: number;
  /** More than one statement, or a WITH whose subqueries write: no "always allow" by first word. */
  compound: boolean;
};

const VERBS = ["INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "TRUNCATE", "MERGE", "WITH", "SELECT"];
const WRITES = new Set(["INSERT", "UPDATE", "DELETE", "MERGE"]);
const TONE: Record<string, VerbTone> = {
  INSERT: "add",
  CREATE: "add",
  DELETE: "danger",
  DROP: "danger",
  TRUNCATE: "danger",
  UPDATE: "warn",
  ALTER: "warn",
  MERGE: "warn",
};
const GRAVITY: Record<VerbTone, number> = { danger: 3, warn: 2, add: 1, accent: 0 };
const PROVIDERS: [prefix: string, name: string][] = [
  ["postgres_", "PostgreSQL"],
  ["mysql_", "MySQL"],
  ["mssql_", "SQL Server"],
  ["clickhouse_", "ClickHouse"],
];
const GENERIC_CELL_NAMES = new Set(["postgresql", "mysql", "sql server", "clickhouse", "database"]);
const MAX_LABEL_TABLE = 20;

const toneOf = (verb: string): VerbTone => TONE[verb] ?? "accent";

export function clip(text: string, length: number): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > length ? `${flat.slice(0, length - 1).trimEnd()}…` : flat;
}

/** A statement's code tokens (no blanks, no comments), each with its parenthesis depth. */
type Code = { token: Token; index: number; depth: number; upper: string };

function codeOf(tokens: readonly Token[]): Code[] {
  const code: Code[] = [];
  let depth = 0;
  tokens.forEach((token, index) => {
    if (token.kind === "space" || token.kind === "comment") return;
    if (token.text === ")") depth = Math.max(0, depth - 1);
    code.push({ token, index, depth, upper: token.kind === "word" ? token.text.toUpperCase() : "" });
    if (token.text === "(") depth += 1;
  });
  return code;
}

function splitStatements(tokens: readonly Token[]): Token[][] {
  const statements: Token[][] = [];
  let current: Token[] = [];
  for (const token of tokens) {
    if (token.kind === "punct" && token.text === ";") {
      statements.push(current);
      current = [];
    } else current.push(token);
  }
  statements.push(current);
  return statements.filter((statement) => statement.some((token) => token.kind !== "space" && token.kind !== "comment"));
}

type Statement = {
  verb: string;
  /** Where the main statement begins: after a WITH's subqueries. */
  main: number;
  writingCte: boolean;
  tone: VerbTone;
  tokens: Token[];
  code: Code[];
};

function readStatement(tokens: Token[]): Statement {
  const code = codeOf(tokens);
  const first = code[0]?.upper ?? "";
  let verb = VERBS.includes(first) ? first : "SQL";
  let main = 0;
  let writingCte = false;
  let gravest = verb;
  if (verb === "WITH") {
    const at = code.findIndex((each, index) => index > 0 && each.depth === 0 && ["INSERT", "UPDATE", "DELETE", "SELECT", "MERGE"].includes(each.upper));
    if (at > 0) {
      verb = code[at].upper;
      main = at;
      gravest = verb;
    }
    for (const each of code.slice(1, at > 0 ? at : undefined))
      if (each.depth > 0 && WRITES.has(each.upper) && code[code.indexOf(each) - 1]?.token.text === "(") {
        writingCte = true;
        if (GRAVITY[toneOf(each.upper)] > GRAVITY[toneOf(gravest)]) gravest = each.upper;
      }
  }
  return { verb: gravest, main, writingCte, tone: toneOf(gravest), tokens, code };
}

/** The name after UPDATE, INTO, FROM or TABLE in the main statement, and where it ends. */
function tableOf(code: Code[], main: number): { name: string; end: number } | undefined {
  for (let at = main; at < code.length; at += 1) {
    if (!["UPDATE", "INTO", "FROM", "TABLE"].includes(code[at].upper)) continue;
    let next = at + 1;
    if (code[next]?.upper === "ONLY") next += 1;
    if (code[next]?.upper === "IF") {
      const skip = code[next + 1]?.upper === "NOT" ? 3 : 2;
      if (code[next + skip - 1]?.upper === "EXISTS") next += skip;
    }
    const parts: string[] = [];
    while (code[next] && (code[next].token.kind === "word" || code[next].token.kind === "quoted")) {
      parts.push(unquoted(code[next].token));
      if (code[next + 1]?.token.text !== ".") break;
      next += 2;
    }
    const name = parts.filter(Boolean).at(-1);
    if (name && /^[A-Za-z0-9_.$"`[\] ]+$/.test(name)) return { name, end: next + 1 };
  }
  return undefined;
}

function textBetween(statement: Statement, from: number, to: number): string {
  const start = statement.code[from]?.index ?? statement.tokens.length;
  const end = to < statement.code.length ? statement.code[to].index : statement.tokens.length;
  return plainText(statement.tokens.slice(start, end));
}

function findWord(code: Code[], from: number, words: string[], depth = 0): number {
  for (let at = from; at < code.length; at += 1) {
    if (code[at].depth !== depth) continue;
    if (words.includes(code[at].upper)) return at;
    if (code[at].upper === "ORDER" && words.includes("ORDER BY") && code[at + 1]?.upper === "BY") return at;
  }
  return code.length;
}

function clausesOf(statement: Statement, table: { name: string; end: number } | undefined): QueryClause[] {
  const { code, main } = statement;
  const clauses: QueryClause[] = [];
  if (code[main]?.upper === "UPDATE") {
    const set = findWord(code, main, ["SET"]);
    if (set < code.length) {
      const end = findWord(code, set + 1, ["WHERE", "RETURNING"]);
      const names: string[] = [];
      for (let at = set + 1; at < end; at += 1) {
        const starts = at === set + 1 || (code[at - 1].token.text === "," && code[at - 1].depth === code[set].depth);
        const token = code[at].token;
        if (starts && (token.kind === "word" || token.kind === "quoted") && code[at + 1]?.token.text === "=" && /^[A-Za-z_]\w*$/.test(unquoted(token)))
          names.push(unquoted(token));
      }
      clauses.push({ key: "Set", value: names.length ? names.join(", ") : clip(textBetween(statement, set + 1, end), 28) });
    }
  }
  if (code[main]?.upper === "INSERT" && table && code[table.end]?.token.text === "(") {
    const open = table.end;
    const columns: string[] = [];
    let current = "";
    let at = open + 1;
    for (; at < code.length && !(code[at].token.text === ")" && code[at].depth === code[open].depth); at += 1) {
      if (code[at].token.text === "," && code[at].depth === code[open].depth + 1) {
        columns.push(current);
        current = "";
      } else current += unquoted(code[at].token);
    }
    columns.push(current);
    const names = columns.map((name) => name.replace(/["`[\]]/g, "").trim()).filter(Boolean);
    if (names.length) clauses.push({ key: "Cols", value: names.slice(0, 3).join(", ") + (names.length > 3 ? ` +${names.length - 3}` : "") });
  }
  const where = findWord(code, main, ["WHERE"]);
  if (where < code.length) {
    const end = findWord(code, where + 1, ["RETURNING", "ORDER BY", "LIMIT"]);
    clauses.push({ key: "Where", value: clip(textBetween(statement, where + 1, end), 32) });
  }
  const cleaned = plainText(statement.tokens).trim();
  if (clauses.length === 0 && cleaned) clauses.push({ key: "SQL", value: clip(cleaned, 32) });
  return clauses;
}

function labels(verb: string, table: string): { actionLabel: string; pastVerb: string } {
  const named = table !== "" && table.length <= MAX_LABEL_TABLE;
  switch (verb) {
    case "UPDATE":
      return { actionLabel: named ? `Run update on ${table}` : "Run update", pastVerb: "Updated" };
    case "INSERT":
      return { actionLabel: `Insert into ${named ? table : "table"}`, pastVerb: "Inserted" };
    case "DELETE":
      return { actionLabel: `Delete from ${named ? table : "table"}`, pastVerb: "Deleted" };
    case "CREATE":
    case "ALTER":
    case "DROP":
      return { actionLabel: `Run ${verb.toLowerCase()}`, pastVerb: { CREATE: "Created", ALTER: "Altered", DROP: "Dropped" }[verb] };
    default:
      return { actionLabel: "Run query", pastVerb: "Executed" };
  }
}

export const providerName = (toolName: string): string => PROVIDERS.find(([prefix]) => toolName.startsWith(prefix))?.[1] ?? "";

type Reading = Omit<QueryInfo, "sql" | "providerName" | "affectedRows">;

function readAs(sql: string, dialect: Dialect, cellName: string | undefined): Reading & { gravity: number } {
  const statements = splitStatements(tokenize(sql, dialect)).map(readStatement);
  const gravest = statements.reduce<Statement | undefined>((best, each) => (!best || GRAVITY[each.tone] > GRAVITY[best.tone] ? each : best), undefined);
  const found = gravest ? tableOf(gravest.code, gravest.main) : undefined;
  const fallback = cellName && !GENERIC_CELL_NAMES.has(cellName.trim().toLowerCase()) ? cellName : "";
  const table = found?.name ?? fallback;
  const verb = gravest?.verb ?? "SQL";
  const tone = gravest?.tone ?? "accent";
  if (statements.length > 1) {
    const summary = `${statements.length} statements: ${statements.map((each) => each.verb).join(", ")}`;
    return {
      verb,
      verbTone: tone,
      actionLabel: `Run ${statements.length} statements`,
      pastVerb: "Executed",
      table,
      clauses: [{ key: "SQL", value: clip(summary, 32) }],
      compound: true,
      gravity: GRAVITY[tone],
    };
  }
  const clauses = gravest ? clausesOf(gravest, found) : [];
  return { verb, verbTone: tone, ...labels(verb, table), table, clauses, compound: Boolean(gravest?.writingCte), gravity: GRAVITY[tone] };
}

/**
 * The statement read the PostgreSQL way and the MySQL way: where the two disagree on a string or
 * a comment, a person must see the graver of the two readings before approving.
 */
export function analyzeSql(statement: string, toolName: string, cellName?: string, output?: unknown): QueryInfo {
  const postgres = readAs(statement, "postgres", cellName);
  const mysql = readAs(statement, "mysql", cellName);
  const mysqlWins = mysql.gravity > postgres.gravity || (mysql.gravity === postgres.gravity && !postgres.table && Boolean(mysql.table));
  const { gravity: _gravity, ...reading } = mysqlWins ? mysql : postgres;
  const rows = rowCountOf(output);
  return { sql: statement, ...reading, providerName: providerName(toolName), ...(rows === undefined ? {} : { affectedRows: rows }) };
}

export function queryInfo(call: ToolCall): QueryInfo {
  const cellName = call.cell?.name;
  return analyzeSql(statementOf(cardOf(call), call.input ?? {}), call.name, typeof cellName === "string" ? cellName : undefined, call.output);
}
