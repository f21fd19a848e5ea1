// No OS code: the link script the native windows inject into the page at document start.
#include "shell/opener_script.h"

namespace korvane::shell {

// The script adds one click listener to the document, and a flag on window makes a second
// injection do nothing. It listens in the bubbling phase, so a page handler nearer the link can
// cancel the click first. A relative link on the korvane: page resolves to that scheme, fails the
// SCHEMES test and is left to the web view. One channel's postMessage returns a promise and the
// other's returns nothing, so the catch that silences a rejected reply is attached only when there
// is one.
const std::string_view kOpenerScript = R"JS((function () {
  'use strict';
  if (window.__korvaneOpener) return;
  window.__korvaneOpener = true;
  var SCHEMES = { 'http:': 1, 'https:': 1, 'mailto:': 1, 'tel:': 1 };
  function post(text) {
    var webkit = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.korvane;
    if (webkit) return webkit.postMessage(text);
    var webview = window.chrome && window.chrome.webview;
    if (webview) return webview.postMessage(text);
  }
  function anchorOf(event) {
    var path = event.composedPath ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node && node.nodeType === 1 && String(node.tagName).toUpperCase() === 'A') return node;
    }
    return null;
  }
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var anchor = anchorOf(event);
    if (!anchor || !anchor.getAttribute('href')) return;
    var url;
    try { url = new URL(anchor.href, document.baseURI); } catch (e) { return; }
    if (!SCHEMES[url.protocol]) return;
    var newContext = anchor.target === '_blank' || event.ctrlKey || event.shiftKey;
    if (!newContext && url.origin === location.origin) return;
    event.preventDefault();
    var sent = post(JSON.stringify({ id: -1, cmd: 'open_url', args: { url: url.href } }));
    if (sent && typeof sent.catch === 'function') sent.catch(function () {});
  });
})();
)JS";

}  // namespace korvane::shell
