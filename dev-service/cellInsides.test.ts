// @vitest-environment node
import { describe, expect, it } from "vitest";
import { serviceCaller } from "./testClient.ts";

function setup() {
  const service = serviceCaller();
  const api = (url: string, init: { method?: string; body?: string } = {}) =>
    service(init.method ?? "GET", url, init.body === undefined ? undefined : JSON.parse(init.body));
  const fixtures = (body: unknown) => service("POST", "/__test/cell-fixtures", body);
  return { api, fixtures };
}

const reachFixture = (editable = true) => ({
  cells: [{ sceneId: "scn_launch", cell: { id: "ast_bot", type: "tovrel/agent", name: "Helper" } }],
  reach: {
    ast_bot: {
      editable,
      targets: [
        {
          value: "ast_sheet",
          name: "Sheet",
          kind: "Table",
          ops: [
            { path: "read", label: "Read rows", effect: "runs", revision: 4 },
            { path: "actions/send", label: "Send", noRuns: "Needs a person to approve" },
            { path: "write", label: "Write rows", effect: "off", inherited: "Acme" },
          ],
        },
        { value: "scn_ops", name: "Operations", kind: "Layer", ops: [] },
        { value: "ast_secret", name: "Payroll", kind: "Table", refuse: "Not shared with this group", ops: [] },
      ],
      reads: ["ast_sheet"],
    },
  },
});
const reachUrl = "/api/scenes/scn_launch/assets/ast_bot/reach";
const put = (body: unknown) => ({ method: "PUT", body: JSON.stringify(body) });

describe("reach", () => {
  it("answers the view with worked-out effects and offers, and recomputes them after a PUT", async () => {
    const { api, fixtures } = setup();
    await fixtures(reachFixture());
    const view = (await api(reachUrl)).body as { reads: { ops: unknown[] }[]; offers: unknown[] };
    expect(view.reads[0].ops).toEqual([
      { path: "read", label: "Read rows", effect: "runs", revision: 4, stale: false },
      { path: "actions/send", label: "Send", effect: "asks", noRuns: "Needs a person to approve", stale: false },
      { path: "write", label: "Write rows", effect: "off", inherited: "Acme", stale: false },
    ]);
    expect(view.offers).toEqual([
      { value: "scn_ops", name: "Operations", kind: "Layer" },
      { value: "ast_secret", name: "Payroll", kind: "Table", refuse: "Not shared with this group" },
    ]);
    const next = await api(reachUrl, put({ reads: ["ast_sheet", "scn_ops"], ops: { "ast_sheet/write": "off" } }));
    expect(next.status).toBe(200);
    const reads = (next.body as { reads: { value: string; ops: { path: string; effect: string; inherited?: string }[] }[] }).reads;
    expect(reads.map((r) => r.value)).toEqual(["ast_sheet", "scn_ops"]);
    expect(reads[0].ops.map((o) => [o.path, o.effect, o.inherited ?? null])).toEqual([
      ["read", "asks", null],
      ["actions/send", "asks", null],
      ["write", "off", null],
    ]);
  });

  it.each([
    ["a read that is not offered", { reads: ["ast_sheet", "ast_secret"], ops: {} }, 400, "Payroll isn't offered to this cell."],
    ["runs on an operation that can never run", { reads: ["ast_sheet"], ops: { "ast_sheet/actions/send": { runs: true } } }, 400, "Needs a person to approve"],
    ["an operation of a target not read", { reads: [], ops: { "ast_sheet/read": "off" } }, 400, "unknown operation ast_sheet/read"],
  ])("refuses %s", async (_name, body, status, error) => {
    const { api, fixtures } = setup();
    await fixtures(reachFixture());
    const answer = await api(reachUrl, put(body));
    expect([answer.status, answer.body.error]).toEqual([status, error]);
    expect(((await api(reachUrl)).body.reads as unknown[]).length).toBe(1);
  });

  it("refuses a viewer who may not edit", async () => {
    const { api, fixtures } = setup();
    await fixtures(reachFixture(false));
    const answer = await api(reachUrl, put({ reads: [], ops: {} }));
    expect([answer.status, answer.body.error]).toEqual([403, "You can't change what this cell reads."]);
  });
});

describe("shape and tree", () => {
  it("pages a table 50 rows at a time", async () => {
    const { api, fixtures } = setup();
    const rows = Array.from({ length: 120 }, (_, i) => ({ step: `rows[${i}]`, cells: { name: { value: `Row ${i}` } } }));
    await fixtures({ trees: { ast_press: { rows: { kind: "table", columns: ["name"], rows } } } });
    const pages = await Promise.all([0, 50, 100].map((offset) => api(`/api/assets/ast_press/tree?path=rows&offset=${offset}`)));
    expect(pages.map((p) => [(p.body.rows as unknown[]).length, p.body.offset, p.body.total])).toEqual([
      [50, 0, 120],
      [50, 50, 120],
      [20, 100, 120],
    ]);
    expect((await api("/api/assets/ast_press/tree?path=nowhere")).status).toBe(404);
    expect((await api("/api/assets/ast_press/shape")).body.type).toEqual({ label: "note", provider_label: "note" });
    expect((await api("/api/assets/ast_nobody/shape")).status).toBe(404);
  });

  it("takes commit on a PATCH and refuses a malformed one", async () => {
    const { api } = setup();
    const url = "/api/scenes/scn_launch/assets/ast_press";
    const patch = (body: unknown) => api(url, { method: "PATCH", body: JSON.stringify(body) });
    expect((await patch({ name: "Press", fields: { content: "x" }, commit: true })).status).toBe(200);
    expect((await patch({ commit: "yes" })).status).toBe(400);
    expect((await patch({ name: "   " })).status).toBe(400);
  });
});
