// The page's connection to the runner: the event stream and the controls.
// The page gives handlers for the stream's events and for the state of
// the connection; nothing else of the page knows how the stream arrives.
//
//   const stream = openStream({
//     hello(h), frame(f), marks(m), log(entry), state(s), end(e),
//     status(kind, text),  // kind: connecting | live | reconnecting | stalled
//                          //       (no byte for a while; reconnecting) | busy
//                          //       (too many viewers; retried) | refused | ended
//   });
//   await control('speed', { value: '60' })  -> { status, text }
//
// A hello comes first and again after every reconnect; it carries the
// whole track and every mark so far, so the page starts its track anew
// with it.
import { StreamSource } from '/app/stream_source.js';

// The run's token: from the address the run printed (?token=...), or,
// in a tab opened without it (or reloaded), the one this origin's last
// such tab kept.  Once kept it leaves the address bar and the history, so
// a shared screen or a copied address does not show it.
const TOKEN_KEY = 'tavri-view-token';
export const token = (() => {
  const query = new URLSearchParams(location.search);
  const given = query.get('token');
  if (given) {
    try { localStorage.setItem(TOKEN_KEY, given); } catch {
      return given; // storage refused: the address keeps it, or a reload would lose it
    }
    query.delete('token');
    const rest = query.toString();
    history.replaceState(history.state, '', `${location.pathname}${rest ? `?${rest}` : ''}${location.hash}`);
    return given;
  }
  try { return localStorage.getItem(TOKEN_KEY) ?? ''; } catch { return ''; }
})();

// The stream this page is given (its hello names it): a page's controls
// come with it, and the runner refuses those of a page it streams nothing to.
let streamNumber = '';

// Posts a control; returns the HTTP status and the answer's text.  The
// token goes in a header of its own, which only this page can set.
export async function control(action, params = {}) {
  const query = new URLSearchParams(params).toString();
  const response = await fetch(`/control/${action}${query ? `?${query}` : ''}`, {
    method: 'POST', headers: { 'X-Tavri-Token': token, 'X-Tavri-Stream': streamNumber },
  });
  return { status: response.status, text: await response.text() };
}

// Follows the stream: through the shared worker where the browser has
// shared workers (one stream for all tabs), else with a connection of
// this page's own.
export function openStream(handlers) {
  let ended = false;
  const deliver = (message) => {
    if (message.kind === 'status') {
      if (message.status === 'ended') ended = true;
      handlers.status(message.status, message.text);
    } else if (handlers[message.name]) {
      if (message.name === 'end') ended = true;
      if (message.name === 'hello') streamNumber = message.data.stream ?? '';
      handlers[message.name](message.data);
    }
  };
  if (typeof SharedWorker === 'function') {
    const worker = new SharedWorker('/app/stream_worker.js', { type: 'module', name: 'tavri-stream' });
    worker.port.onmessage = (e) => deliver(e.data);
    worker.port.start();
    worker.port.postMessage({ kind: 'open', token });
    addEventListener('pagehide', () => worker.port.postMessage({ kind: 'close' }));
    // A page brought back from the back-forward cache joins again.
    addEventListener('pageshow', (e) => { if (e.persisted) worker.port.postMessage({ kind: 'open', token }); });
    return {
      shared: true,
      get ended() { return ended; },
      drop: () => worker.port.postMessage({ kind: 'drop' }),
      close: () => worker.port.postMessage({ kind: 'close' }),
    };
  }
  const source = new StreamSource(token, deliver);
  source.start();
  addEventListener('pagehide', () => source.stop());
  return { shared: false, get ended() { return ended; }, drop: () => source.drop(), close: () => source.stop() };
}
