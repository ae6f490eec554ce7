// The web client's layers, and the checks that keep them: `npx depcruise src dev-service` (run by
// scripts/test.sh's lint stage; any violation fails the run).
//
// Each folder under src/ has one place in the list below, lowest first. A folder imports only its
// own files and folders listed before it, never one listed after it (not even one in the same
// group: within a group, too, the order is the order of use). A new folder gets a place here
// before its first import; a file that a lower folder needs moves down rather than the rule bending.
// src/main.tsx and src/test-setup.ts start the client and the tests, and sit above everything.

/** [folder, why it sits where it does], lowest first. */
const layers = [
  // The ground: service calls, storage, records, text and time helpers, and the client's data files.
  ["lib", "service access and plain helpers; no component, no client folder"],
  ["assets", "images and fonts"],
  ["styles", "style sheets"],

  // Shared pieces any feature may draw with.
  ["icons", "the icon set and its lookup"],
  ["ui", "shared widgets (sheets, buttons, menus, docked edges, colours); not a feature's own parts"],
  ["uploads", "file and folder uploads to the service"],

  // The conversation's data model, below everything that shows a message.
  ["conversationModel", "message records, transcripts, turns, plans and steps, card kinds and their readings; no component"],

  // What a scene holds, and how a conversation shows it.
  ["activity", "a cell's and a world's history, shown inside a cell's contents"],
  ["cells", "cell tiles, sheets and the cell's own settings"],
  ["cards", "the cards a turn brings (questions, connections, mail, tables) and the markdown in them"],
  ["conversation", "the conversation's views: message list, turn lines, plan steps, the chat panel"],

  // Sheets and panels a scene opens; each may use those listed before it.
  ["schedules", "schedules and their runs"],
  ["composer", "the message box with its uploads and schedule picker"],
  ["jobs", "jobs and the job sheet, which writes through the composer"],
  ["people", "members, invitations and other worlds"],
  ["design", "a scene's design and logos"],
  ["sceneIdentity", "a scene's title and drawn icon"],
  ["search", "search and its spotlight"],
  ["addCells", "the sheet that adds cells from providers"],
  ["settings", "scene settings, members page, move and copy"],

  // The page of one scene, then the frame around every page.
  ["scene", "the scene page: cells, cards, conversation and its sheets"],
  ["shell", "sidebar, scene tree, account sheets and the frame that holds a page"],

  // The entries: the signed-in app, the public share pages and the demo.
  ["public", "a public scene page, beside the app"],
  ["demo", "the demo, beside the app"],
  ["app", "sign-in and the signed-in app: the top"],
];

const folders = layers.map(([folder]) => folder);
const inFolder = (names) => `^src/(${names.join("|")})/`;

/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: "no-circular",
      severity: "error",
      comment: "A circle of imports has no bottom: cut it by moving what both sides need below both.",
      from: { path: "^(src|dev-service)/" },
      to: { circular: true },
    },
    {
      name: "folder-not-in-layers",
      severity: "error",
      comment: "Every folder under src/ has a place in the layers of .dependency-cruiser.cjs.",
      from: { path: "^src/[^/]+/", pathNot: inFolder(folders) },
      to: { path: "^src/" },
    },
    ...folders.slice(0, -1).map((folder, index) => ({
      name: `upward-from-${folder}`,
      severity: "error",
      comment: `${folder}/ imports only folders listed before it in .dependency-cruiser.cjs's layers.`,
      from: { path: `^src/${folder}/` },
      to: { path: inFolder(folders.slice(index + 1)) },
    })),
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    tsConfig: { fileName: "tsconfig.json" },
    tsPreCompilationDeps: true,
    enhancedResolveOptions: { exportsFields: ["exports"], conditionNames: ["import", "require", "node", "default", "types"] },
    reporterOptions: { text: { highlightFocused: true } },
  },
};
