// The frame shell: asks the page that framed it for one document and replaces itself with it.
// Its answer's policy keeps it sandboxed (an opaque origin), so the document's scripts run
// without reaching the client. A shell that is nobody's frame takes nothing.
(function () {
  if (window.parent === window) return;
  function take(event) {
    var data = event.data;
    if (event.source !== window.parent || !data || data.type !== "tovrel:frameDocument" || typeof data.html !== "string") return;
    window.removeEventListener("message", take);
    document.open();
    document.write(data.html);
    document.close();
  }
  window.addEventListener("message", take);
  window.addEventListener("load", function () {
    window.parent.postMessage({ type: "tovrel:frameShellReady" }, "*");
  });
})();
