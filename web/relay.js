// The page's way to a relay: a NATS connection over a WebSocket (the npm
// client, nats-core.js, bundled by the build), cut down to what a room needs
// and in a shape the game's C++ can drive through Emscripten: bytes in and
// out on subjects, and the connection's state as a word and a reason.
//
//   const link = connect('wss://voltari:voltari@relay.example:8443', (state, reason) => ...);
//   link.subscribe('voltari.1.<room>.host', (bytes, subject) => ...);   // bytes: Uint8Array
//   link.subscribe('voltari.1.quick', (bytes, subject) => ..., 'waiting');  // in a queue group
//   link.publish('voltari.1.<room>.peer.<id>', bytes);
//   link.close();
//
// States: 'connecting' (from the start), 'connected', 'reconnecting' (the
// client tries again by itself, for as long as the page keeps the link; the
// game's session decides when it has waited too long), 'closed' (final,
// with the reason). Calls made before the first connection are held and
// made once it is up. A user and password in the URL (as the desktop takes
// them) go to the relay as such, never in the WebSocket's address.
import nats from './nats-core.js';   // the npm package is CommonJS: esbuild exports it whole

const { wsconnect } = nats;

const reconnectWaitMs = 1000;   // ms between two tries to reach the relay again
const firstTryMs = 10000;       // ms the first connection may take
const closeFlushMs = 500;       // ms a closing link may take to send what is queued (the goodbye)

function reasonOf(error) {
  if (!error) return '';
  return error.message || String(error);
}

// 'ws://user:pass@host:port/' -> the address without them, and them.
function splitCredentials(url) {
  let parsed;
  try { parsed = new URL(url); } catch (e) { return { servers: url }; }
  if (!parsed.username && !parsed.password) return { servers: url };
  const auth = { user: decodeURIComponent(parsed.username), pass: decodeURIComponent(parsed.password) };
  parsed.username = '';
  parsed.password = '';
  return Object.assign({ servers: parsed.href }, auth);
}

export function connect(url, onState) {
  let nc = null;
  let closing = false;
  const held = [];   // calls made before the connection was up
  const link = { state: 'connecting' };

  function say(state, reason) {
    if (link.state === 'closed') return;
    link.state = state;
    if (onState) onState(state, reason || '');
  }

  function whenUp(call) {
    if (nc) call(); else if (!closing) held.push(call);
  }

  // With a queue, the relay hands each message on the subject to one
  // member of that group only.
  link.subscribe = function (subject, onMessage, queue) {
    let sub = null, dropped = false;
    const options = { callback: function (err, msg) { if (!err) onMessage(msg.data, msg.subject); } };
    if (queue) options.queue = queue;
    whenUp(function () {
      if (!dropped) sub = nc.subscribe(subject, options);
    });
    return { unsubscribe: function () { dropped = true; if (sub) sub.unsubscribe(); } };
  };

  link.publish = function (subject, bytes) {
    whenUp(function () { nc.publish(subject, bytes); });
  };

  // Resolves once the relay has seen every call made so far (a round trip).
  link.flush = function () {
    return new Promise(function (done, fail) { whenUp(function () { nc.flush().then(done, fail); }); });
  };

  link.close = function () {
    if (closing) return;
    closing = true;
    held.length = 0;
    if (!nc) { say('closed', 'closed by the page'); return; }
    // What was just published goes out first, if the relay answers soon.
    const waited = new Promise(function (done) { setTimeout(done, closeFlushMs); });
    Promise.race([nc.flush(), waited]).catch(function () {}).then(function () { nc.close(); });
  };

  wsconnect(Object.assign(splitCredentials(url), { name: 'voltari-page', noEcho: true, timeout: firstTryMs,
              maxReconnectAttempts: -1, reconnectTimeWait: reconnectWaitMs })).then(function (connection) {
    nc = connection;
    nc.closed().then(function (error) {
      say('closed', error ? reasonOf(error) : closing ? 'closed by the page' : 'the relay closed the connection');
    });
    if (closing) { nc.close(); return; }
    say('connected');
    held.splice(0).forEach(function (call) { call(); });
    (async function () {
      for await (const status of nc.status()) {
        if (status.type === 'disconnect' || status.type === 'reconnecting') {
          if (link.state !== 'reconnecting') say('reconnecting', status.type === 'disconnect' ? 'the relay went away' : '');
        } else if (status.type === 'reconnect') {
          say('connected');
        }
      }
    })();
  }, function (error) {
    say('closed', 'could not reach the relay at ' + url + ': ' + reasonOf(error));
  });
  return link;
}
