// The bridge's script in the page's world (see bridge.cpp and bridge.h): embedded into the host
// at build time, with each command mark (the key of a command between "@COMMAND:" and "@")
// replaced by that name from command_names.json; @CALL@, @ANSWER@ and @IPC_URL@ are filled in
// when the host installs it.
//
// The marker and the bridge object. Captures what it uses before the document's own script
// runs, so a page cannot swap it later; the bridge object and the marker are frozen and cannot
// be redefined. Failures reach the page as the command's plain error text.
//
// The link-click part hands links that would open a new window (target "_blank", or Ctrl or
// Shift held) with a web, mail or telephone address to the system's handler. It listens on the
// window in the bubbling phase, so the page's own handlers have had their say (a page that
// handled the click itself has prevented its default).
(function () {
  'use strict';
  if (window.top !== window) return;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var CallEvent = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  var failureText = function (failure) {
    return failure && typeof failure.message === 'string' ? failure.message : String(failure);
  };
  var fromBase64 =
    typeof Uint8Array.fromBase64 === 'function'
      ? function (text) {
          return Uint8Array.fromBase64(text).buffer;
        }
      : function (text) {
          var binary = atob(text);
          var bytes = new Uint8Array(binary.length);
          for (var i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
          return bytes.buffer;
        };
  var toBase64 =
    typeof Uint8Array.prototype.toBase64 === 'function'
      ? function (bytes) {
          return bytes.toBase64();
        }
      : function (bytes) {
          var binary = '';
          for (var i = 0; i < bytes.length; i += 0x8000) {
            binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          }
          return btoa(binary);
        };
  // A byte value as a view of its bytes; null for anything else.
  var bytesOf = function (value) {
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    return null;
  };
  // The host tags each answer: {json: value} or {bytes: base64}; bytes become a fresh
  // ArrayBuffer here, before the caller sees them. A byte answer is cut out of its text as it
  // stands (base64 needs no unescaping), and byte values inside a JSON answer arrive tagged
  // {"$bytes": base64}, as byte arguments travel.
  var bytesPrefix = '{"bytes":"';
  var revive = function (key, value) {
    if (value && typeof value === 'object' && typeof value.$bytes === 'string' && Object.keys(value).length === 1) {
      return fromBase64(value.$bytes);
    }
    return value;
  };
  var unwrap = function (text) {
    if (text.lastIndexOf(bytesPrefix, 0) === 0) return fromBase64(text.slice(bytesPrefix.length, -2));
    var answer = text.indexOf('"$bytes"') >= 0 ? parse(text, revive) : parse(text);
    return answer ? answer.json : undefined;
  };

  // A call that carries bytes (a request body) goes to the IPC endpoint with its bytes raw:
  // the call's JSON, the byte value replaced by {"$body": length}, a newline, and the bytes.
  // The answer's content type says what it is: JSON, bytes, or the failure's text.
  var ipcFetch = typeof fetch === 'function' ? fetch.bind(window) : null;
  var encodeText = TextEncoder.prototype.encode.bind(new TextEncoder());
  var postToEndpoint = function (text, bytes) {
    var body = text;
    if (bytes !== null) {
      var head = encodeText(text);
      body = new Uint8Array(head.length + 1 + bytes.length);
      body.set(head);
      body[head.length] = 10;
      body.set(bytes, head.length + 1);
    }
    return ipcFetch('@IPC_URL@', { method: 'POST', body: body, cache: 'no-store' })
      .then(function (response) {
        var type = response.headers.get('content-type') || '';
        if (type.lastIndexOf('application/octet-stream', 0) === 0) return response.arrayBuffer();
        if (type.lastIndexOf('application/json', 0) === 0) {
          return response.text().then(function (json) {
            return json.indexOf('"$bytes"') >= 0 ? parse(json, revive) : parse(json);
          });
        }
        return response.text().then(function (failure) {
          throw failure;
        });
      })
      .catch(function (failure) {
        throw typeof failure === 'string' ? failure : failureText(failure);
      });
  };

  // A Blob (an encoded form, with its files) travels as a download of its object URL: the engine
  // writes its bytes straight to the host, which never brings them into the page. The call goes
  // to the endpoint with the Blob replaced by {"$blob": url, "$size": length}, the download
  // starts from a link of our own, and the URL is let go once the call is answered.
  var BlobType = typeof Blob === 'function' ? Blob : null;
  var objectUrlOf = URL.createObjectURL.bind(URL);
  var releaseObjectUrl = URL.revokeObjectURL.bind(URL);
  var makeElement = Document.prototype.createElement.bind(document);
  var setAttribute = Element.prototype.setAttribute;
  var clickElement = HTMLElement.prototype.click;
  var handOver = function (url) {
    var link = makeElement('a');
    setAttribute.call(link, 'href', url);
    setAttribute.call(link, 'download', '');
    clickElement.call(link);
  };

  var waiting = new Map();
  var nextId = 1;
  document.addEventListener('@ANSWER@', function (event) {
    var detail = event.detail;
    if (typeof detail !== 'string') return;
    var colon = detail.indexOf(':');
    var id = Number(detail.slice(0, colon));
    var call = waiting.get(id);
    if (!call) return;
    waiting.delete(id);
    var text = detail.slice(colon + 3);
    if (detail.charAt(colon + 1) !== '1') {
      call.reject(text);
      return;
    }
    try {
      call.resolve(unwrap(text));
    } catch (failure) {
      call.reject(failureText(failure));
    }
  });

  // Read-ahead of response bodies: the host's HTTP send is asked for the body frames already at
  // hand, which come back with the head and are kept here, under the body id, for the reads
  // that follow; the page sees the same head and the same frames in the same order, with fewer
  // round trips (a small answer needs none after its head).
  var sendCommand = '@COMMAND:httpFetchSend@';
  var readCommand = '@COMMAND:httpFetchReadBody@';
  var cancelBodyCommand = '@COMMAND:httpFetchCancelBody@';
  var readAhead = new Map();
  var keepFrames = function (head) {
    if (head && typeof head === 'object' && Array.isArray(head.frames)) {
      if (head.frames.length > 0) readAhead.set(head.rid, head.frames);
      delete head.frames;
    }
    return head;
  };

  function invoke(command, args, options) {
    if (args === undefined) args = {};
    command = String(command);
    var keyed = args !== null && typeof args === 'object';
    if (command === readCommand && keyed && readAhead.has(args.rid)) {
      var frames = readAhead.get(args.rid);
      var frame = frames.shift();
      if (frames.length === 0) readAhead.delete(args.rid);
      return Promise.resolve(frame);
    }
    if (command === cancelBodyCommand && keyed) readAhead.delete(args.rid);
    var sending = command === sendCommand && keyed;
    if (sending) args = Object.assign({}, args, { firstFrames: true });
    var answer = invokeOnce(command, args);
    return sending ? answer.then(keepFrames) : answer;
  }

  function invokeOnce(command, args) {
    var text;
    var raw = null;
    var blobUrl = null;
    try {
      // JSON text, made once here: keys whose value is undefined are left out, and what JSON
      // cannot carry fails now, in the page, with a text. The first byte value travels raw
      // through the IPC endpoint; any further one (no command takes two) as tagged base64. A
      // Blob is handed over (above), and only as the call's one body.
      text = stringify({ command: command, args: args }, function (key, value) {
        if (BlobType !== null && value instanceof BlobType) {
          if (!ipcFetch || raw !== null || blobUrl !== null) {
            throw new TypeError('a call carries one byte body at most');
          }
          blobUrl = objectUrlOf(value);
          return { $blob: blobUrl, $size: value.size };
        }
        var bytes = bytesOf(value);
        if (!bytes) return value;
        if (raw === null && ipcFetch) {
          raw = bytes;
          return { $body: bytes.length };
        }
        return { $bytes: toBase64(bytes) };
      });
    } catch (failure) {
      if (blobUrl !== null) releaseObjectUrl(blobUrl);
      return Promise.reject(failureText(failure));
    }
    if (blobUrl !== null) {
      var url = blobUrl;
      var answered = postToEndpoint(text, raw);
      handOver(url);
      return answered.then(
        function (value) {
          releaseObjectUrl(url);
          return value;
        },
        function (failure) {
          releaseObjectUrl(url);
          throw failure;
        },
      );
    }
    if (raw !== null) return postToEndpoint(text, raw);
    var id = nextId++;
    return new Promise(function (resolve, reject) {
      waiting.set(id, { resolve: resolve, reject: reject });
      var event = new CallEvent('@CALL@', { detail: id + ':' + text, cancelable: true });
      if (dispatch(event)) {
        waiting.delete(id);
        reject('the host bridge is not available');
      }
    });
  }

  var fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, '__TAMWICK_HOST__', Object.assign({ value: true }, fixed));
  Object.defineProperty(
    window,
    '__TAMWICK_BRIDGE__',
    Object.assign({ value: Object.freeze({ invoke: invoke }) }, fixed),
  );

  var externalProtocols = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof Node && node.nodeName.toUpperCase() === 'A') {
        link = node;
        break;
      }
    }
    if (!link || typeof link.href !== 'string' || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    var url;
    try {
      url = new URL(link.href);
    } catch (failure) {
      return;
    }
    if (externalProtocols.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    invoke('@COMMAND:openUrl@', { url: url.href }).catch(function () {});
  });
})();
