// Reading SQL as tokens, so that strings, quoted names, dollar bodies and comments neither hide nor
// add keywords. The dialects disagree on what is a string or a comment; the caller reads a
// statement both ways and trusts the graver reading.

export type Dialect = "postgres" | "mysql";
export type TokenKind = "word" | "quoted" | "string" | "comment" | "space" | "punct";
export type Token = { kind: TokenKind; text: string };

const isSpace = (ch: string): boolean => ch === " " || ch === "\t" || ch === "\n" || ch === "\r" || ch === "\f" || ch === "\v";
const isWordStart = (ch: string): boolean => /[A-Za-z_\u0080-\uffff]/.test(ch);
const isWordPart = (ch: string): boolean => /[A-Za-z0-9_$\u0080-\uffff]/.test(ch);
const DOLLAR_TAG = /\$(?:[A-Za-z_\u0080-\uffff][A-Za-z0-9_\u0080-\uffff]*)?\$/y;

/** Index just past a quoted run that opened at `start`; doubled quotes stay inside, and so do escaped ones where allowed. */
function quoteEnd(sql: string, start: number, quote: string, backslash: boolean): number {
  let at = start + 1;
  while (at < sql.length) {
    const ch = sql[at];
    if (backslash && ch === "\\") at += 2;
    else if (ch === quote) {
      if (sql[at + 1] === quote) at += 2;
      else return at + 1;
    } else at += 1;
  }
  return sql.length;
}

/** Index just past a block comment opened at `start`; PostgreSQL nests them, MySQL does not. */
function blockCommentEnd(sql: string, start: number, nested: boolean): number {
  let depth = 1;
  let at = start + 2;
  while (at < sql.length) {
    if (sql.startsWith("*/", at)) {
      depth -= 1;
      at += 2;
      if (depth === 0 || !nested) return at;
    } else if (nested && sql.startsWith("/*", at)) {
      depth += 1;
      at += 2;
    } else at += 1;
  }
  return sql.length;
}

const lineEnd = (sql: string, start: number): number => {
  const end = sql.indexOf("\n", start);
  return end < 0 ? sql.length : end;
};

export function tokenize(sql: string, dialect: Dialect): Token[] {
  const tokens: Token[] = [];
  const mysql = dialect === "mysql";
  // Inside MySQL's "/*! … */", whose body runs as code.
  let runnable = false;
  let at = 0;
  const push = (kind: TokenKind, end: number) => {
    tokens.push({ kind, text: sql.slice(at, end) });
    at = end;
  };
  while (at < sql.length) {
    const ch = sql[at];
    const next = sql[at + 1] ?? "";
    if (isSpace(ch)) {
      let end = at + 1;
      while (end < sql.length && isSpace(sql[end])) end += 1;
      push("space", end);
    } else if (runnable && ch === "*" && next === "/") {
      runnable = false;
      push("space", at + 2);
    } else if (ch === "-" && next === "-" && (!mysql || at + 2 >= sql.length || sql.charCodeAt(at + 2) <= 32)) {
      push("comment", lineEnd(sql, at));
    } else if (mysql && ch === "#") {
      push("comment", lineEnd(sql, at));
    } else if (ch === "/" && next === "*") {
      if (mysql && sql[at + 2] === "!" && !runnable) {
        runnable = true;
        let end = at + 3;
        while (end < sql.length && /[0-9]/.test(sql[end])) end += 1;
        push("space", end);
      } else push("comment", blockCommentEnd(sql, at, !mysql));
    } else if (ch === "'") {
      push("string", quoteEnd(sql, at, "'", mysql));
    } else if (ch === '"') {
      push(mysql ? "string" : "quoted", quoteEnd(sql, at, '"', mysql));
    } else if (ch === "`" && mysql) {
      push("quoted", quoteEnd(sql, at, "`", false));
    } else if (ch === "[" && !mysql && /[A-Za-z_]/.test(next)) {
      // A bracketed name as SQL Server writes it; PostgreSQL's subscripts hold numbers and expressions, rarely names.
      const end = sql.indexOf("]", at);
      push("quoted", end < 0 ? sql.length : end + 1);
    } else if (ch === "$" && !mysql) {
      DOLLAR_TAG.lastIndex = at;
      const tag = DOLLAR_TAG.exec(sql);
      if (tag) {
        const close = sql.indexOf(tag[0], at + tag[0].length);
        push("string", close < 0 ? sql.length : close + tag[0].length);
      } else push("punct", at + 1);
    } else if ((ch === "E" || ch === "e") && next === "'" && !mysql) {
      tokens.push({ kind: "string", text: sql.slice(at, quoteEnd(sql, at + 1, "'", true)) });
      at = quoteEnd(sql, at + 1, "'", true);
    } else if (isWordStart(ch) || /[0-9]/.test(ch)) {
      let end = at + 1;
      while (end < sql.length && isWordPart(sql[end])) end += 1;
      push("word", end);
    } else push("punct", at + 1);
  }
  return tokens;
}

/** A name as written, without its quotes or brackets. */
export function unquoted(token: Token): string {
  if (token.kind !== "quoted") return token.text;
  return token.text.slice(1, token.text.endsWith(token.text[0] === "[" ? "]" : token.text[0]) ? -1 : undefined);
}

/** The text of a run of tokens with every comment turned into a blank. */
export const plainText = (tokens: readonly Token[]): string => tokens.map((token) => (token.kind === "comment" ? " " : token.text)).join("");
