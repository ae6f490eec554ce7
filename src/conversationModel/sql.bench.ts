import { bench, describe } from "vitest";
import { analyzeSql } from "./sql";

// Rows full of the characters that start strings, comments and dollar bodies in one dialect or the other.
const row = "INSERT INTO t (a) VALUES ('x -- /* '' \\' $$ y'); ";
const statements = (bytes: number) => row.repeat(Math.ceil(bytes / row.length));
const small = statements(500_000);
const large = statements(5_000_000);

describe("SQL statement analysis (0.5 MB beside 5 MB: time should grow tenfold, not more)", () => {
  bench("0.5 MB", () => void analyzeSql(small, "postgres_run"));
  bench("5 MB", () => void analyzeSql(large, "postgres_run"), { iterations: 3 });
});
