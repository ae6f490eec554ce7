import { describe, expect, it } from "vitest";
import { analyzeSql } from "./sql";

describe("analyzeSql", () => {
  it.each<[string, string, Partial<ReturnType<typeof analyzeSql>>]>([
    [
      "an update after a line comment",
      "-- fix\nUPDATE orders SET status = 'x', note = 'y' WHERE id = 7",
      {
        verb: "UPDATE",
        verbTone: "warn",
        table: "orders",
        actionLabel: "Run update on orders",
        pastVerb: "Updated",
        clauses: [
          { key: "Set", value: "status, note" },
          { key: "Where", value: "id = 7" },
        ],
      },
    ],
    ["WITH then DELETE", "WITH old AS (SELECT id FROM logs WHERE age > 9) DELETE FROM logs WHERE id IN (SELECT id FROM old)", { verb: "DELETE", verbTone: "danger", actionLabel: "Delete from logs", table: "logs" }],
    [
      "an insert with five columns",
      "INSERT INTO public.events (a, b, \"c\", d, e) VALUES (1,2,3,4,5)",
      { verb: "INSERT", verbTone: "add", table: "events", actionLabel: "Insert into events", clauses: [{ key: "Cols", value: "a, b, c +2" }] },
    ],
    ["a long table name stays out of the label", "UPDATE a_very_long_table_name_x SET a = 1", { table: "a_very_long_table_name_x", actionLabel: "Run update" }],
    ["a long table in an insert", "INSERT INTO a_very_long_table_name_x VALUES (1)", { actionLabel: "Insert into table" }],
    ["a select", "select * from [dbo].[Users] where name = 'a'", { verb: "SELECT", verbTone: "accent", table: "Users", actionLabel: "Run query", pastVerb: "Executed" }],
    ["DROP TABLE IF EXISTS", "DROP TABLE IF EXISTS `shop`.`carts`", { verb: "DROP", verbTone: "danger", table: "carts", actionLabel: "Run drop", pastVerb: "Dropped" }],
    ["CREATE TABLE IF NOT EXISTS", "create table if not exists t2 (id int)", { verb: "CREATE", verbTone: "add", table: "t2", actionLabel: "Run create" }],
    ["ALTER", "ALTER TABLE ONLY items ADD COLUMN x int", { verb: "ALTER", verbTone: "warn", table: "items", pastVerb: "Altered" }],
    ["TRUNCATE", "TRUNCATE TABLE logs", { verb: "TRUNCATE", verbTone: "danger", actionLabel: "Run query" }],
    ["not recognised", "VACUUM ANALYZE   big_table", { verb: "SQL", verbTone: "accent", actionLabel: "Run query", clauses: [{ key: "SQL", value: "VACUUM ANALYZE big_table" }] }],
    ["a set without names", "UPDATE t SET (a, b) = (1, 2)", { clauses: [{ key: "Set", value: "(a, b) = (1, 2)" }] }],
    ["where up to ORDER BY", "SELECT * FROM t WHERE a = 1 ORDER BY b LIMIT 3", { clauses: [{ key: "Where", value: "a = 1" }] }],
    ["a long where is clipped", "DELETE FROM t WHERE created_at < now() - interval '30 days' AND kind = 'x'", { clauses: [{ key: "Where", value: "created_at < now() - interval '…" }] }],
  ])("%s", (_name, sql, expected) => {
    expect(analyzeSql(sql, "postgres_query")).toMatchObject(expected);
  });

  it.each<[string, string, string, string]>([
    ["a comment marker inside a string", "SELECT '--' FROM t WHERE a = 1; ", "SELECT", "Run query"],
    ["a block comment marker inside a string", "SELECT '/*' FROM t; DELETE FROM u WHERE x = '*/'", "DELETE", "Run 2 statements"],
    ["a semicolon inside a string", "UPDATE t SET a = ';DROP TABLE x' WHERE id = 1", "UPDATE", "Run update on t"],
    ["two statements", "SELECT 1; DROP TABLE t", "DROP", "Run 2 statements"],
    ["a trailing semicolon is one statement", "DELETE FROM t WHERE id = 1;", "DELETE", "Delete from t"],
    ["a keyword in a quoted name", 'SELECT "DELETE" FROM t', "SELECT", "Run query"],
    ["a keyword in a comment", "/* DROP TABLE t; */ SELECT 1", "SELECT", "Run query"],
    ["a backslash ends the string in PostgreSQL", "SELECT 'a\\'; DROP TABLE users; --'", "DROP", "Run 2 statements"],
    ["a dollar body hides nothing from MySQL", "SELECT $a$; DROP TABLE users; $a$", "DROP", "Run 3 statements"],
    ["a dollar body in PostgreSQL alone", "SELECT $a$ x $a$", "SELECT", "Run query"],
    ["MySQL runs the body of /*! */", "SELECT 1 /*!50000 ; DROP TABLE users */", "DROP", "Run 2 statements"],
    ["MySQL needs a blank after --", "SELECT 1 --1; DROP TABLE users", "DROP", "Run 2 statements"],
    ["# starts a comment in MySQL only", "SELECT 1 # ; DELETE FROM t", "DELETE", "Run 2 statements"],
    ["nested comments in PostgreSQL", "/* a /* b */ ; DROP TABLE t; */ SELECT 1", "DROP", "Run 2 statements"],
    ["a writing subquery", "WITH gone AS (DELETE FROM logs RETURNING id) SELECT count(*) FROM gone", "DELETE", "Delete from gone"],
  ])("reads tokens: %s", (_name, sql, verb, label) => {
    const info = analyzeSql(sql, "");
    expect([info.verb, info.actionLabel]).toEqual([verb, label]);
  });

  it("sums up several statements by the gravest and leaves prefix rules out", () => {
    const info = analyzeSql("SELECT 1; UPDATE a SET x = 1; DROP TABLE b", "mysql_run");
    expect(info).toMatchObject({ verb: "DROP", verbTone: "danger", table: "b", pastVerb: "Executed", compound: true, providerName: "MySQL" });
    expect(info.clauses).toEqual([{ key: "SQL", value: "3 statements: SELECT, UPDATE, D…" }]);
    expect(analyzeSql("WITH d AS (UPDATE t SET a = 1 RETURNING *) SELECT * FROM d", "").compound).toBe(true);
    expect(analyzeSql("WITH d AS (SELECT 1) SELECT * FROM d", "").compound).toBe(false);
  });

  it("takes the table from the main statement, not from a subquery", () => {
    expect(analyzeSql("WITH x AS (SELECT * FROM inner_t) UPDATE outer_t SET a = 1", "").table).toBe("outer_t");
  });

  it.each<[string, string | undefined, string]>([
    ["a cell name stands in for a missing table", "Sales", "Sales"],
    ["but never a generic one", "Database", ""],
    ["in any case", "postgresql", ""],
    ["nor nothing", undefined, ""],
  ])("%s", (_name, cell, table) => {
    expect(analyzeSql("SELECT 1", "", cell).table).toBe(table);
  });

  it.each([
    ["postgres_run", "PostgreSQL"],
    ["mssql_exec", "SQL Server"],
    ["clickhouse_q", "ClickHouse"],
    ["sql_run", ""],
  ])("names the provider of %s", (tool, name) => {
    expect(analyzeSql("SELECT 1", tool).providerName).toBe(name);
  });

  it("reads the affected rows from the output", () => {
    expect(analyzeSql("DELETE FROM t", "", undefined, { rowCount: 1 }).affectedRows).toBe(1);
    expect(analyzeSql("DELETE FROM t", "", undefined, { content: "done" })).not.toHaveProperty("affectedRows");
  });

  it("reads 5 MB of statements whole", () => {
    const row = "INSERT INTO t (a) VALUES ('x -- /* '' \\' $$ y'); ";
    const info = analyzeSql(`${row.repeat(100_000)}DROP TABLE t`, "");
    expect(info).toMatchObject({ verb: "DROP", actionLabel: "Run 100001 statements", compound: true });
  });
});
