// The bridge's script in its own world (see bridge.cpp): embedded into the host at build time.
//
// The bridge lives in two script worlds. The message channel is registered in an isolated
// world of its own, so no script of the page's world, and no other frame, ever sees it; this
// script runs in the top frame of our own pages only, posts each call with the real origin of
// its document, and carries calls and answers between the page's world and the host as DOM
// events whose details are texts (the one kind of value both worlds read alike). It captures
// the channel before anything else can run in the document.
//
// Marks the host fills in: @CALL@ and @ANSWER@ (the events' names) when it installs the script.
(function () {
  'use strict';
  if (window.top !== window) return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.tamwick;
  if (!channel || typeof channel.postMessage !== 'function') return;
  var post = channel.postMessage.bind(channel);
  var origin = location.origin;
  var failureText = function (failure) {
    return failure && typeof failure.message === 'string' ? failure.message : String(failure);
  };
  var answer = function (id, ok, text) {
    document.dispatchEvent(new CustomEvent('@ANSWER@', { detail: id + ':' + (ok ? '1' : '0') + ':' + text }));
  };
  document.addEventListener('@CALL@', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var colon = detail.indexOf(':');
    if (colon < 1) return;
    event.preventDefault(); // tells the page's side that the call was taken
    var id = detail.slice(0, colon);
    var call = detail.slice(colon + 1);
    var sent;
    try {
      sent = post([origin, call]);
    } catch (failure) {
      answer(id, false, failureText(failure));
      return;
    }
    Promise.resolve(sent).then(
      function (envelope) {
        answer(id, true, String(envelope));
      },
      function (failure) {
        answer(id, false, failureText(failure));
      },
    );
  });
})();
