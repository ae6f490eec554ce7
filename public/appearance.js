// Runs before the first paint, ahead of the client's bundle, so a dark page never flashes light.
// A file of its own because the page's policy runs no inline script.
(function () {
  var choice = null;
  try {
    choice = localStorage.getItem("tovrel_appearance");
  } catch (e) {}
  var dark =
    choice === "dark" ||
    (choice !== "light" && !!window.matchMedia && window.matchMedia("(prefers-color-scheme: dark)").matches);
  document.documentElement.setAttribute("data-theme", dark ? "dark" : "light");
})();
