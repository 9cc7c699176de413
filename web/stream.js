// The page's connection to the runner: the event stream and the controls.
// The page gives handlers for the stream's events and for the state of
// the connection; nothing else of the page knows how the stream arrives.
//
//   const stream = openStream({
//     hello(h), frame(f), log(entry), state(s), end(e),
//     status(kind, text),   // kind: connecting | live | reconnecting | ended
//   });
//   await control('speed', { value: '60' })  -> HTTP status

// The run's token: from the address the run printed (?token=...), or,
// in a tab opened without it, the one this origin's last such tab kept.
const TOKEN_KEY = 'tavri-view-token';
export const token = (() => {
  const given = new URLSearchParams(location.search).get('token');
  if (given) {
    try { localStorage.setItem(TOKEN_KEY, given); } catch { /* storage refused: this tab only */ }
    return given;
  }
  try { return localStorage.getItem(TOKEN_KEY) ?? ''; } catch { return ''; }
})();

// Posts a control; returns the HTTP status and the answer's text.  The
// token goes in a header of its own, which only this page can set.
export async function control(action, params = {}) {
  const query = new URLSearchParams(params).toString();
  const response = await fetch(`/control/${action}${query ? `?${query}` : ''}`, {
    method: 'POST', headers: { 'X-Tavri-Token': token },
  });
  return { status: response.status, text: await response.text() };
}

export function openStream(handlers) {
  let ended = false;
  const events = new EventSource(`/events?token=${encodeURIComponent(token)}`);
  const on = (name, handler) => events.addEventListener(name, (e) => handler(JSON.parse(e.data)));
  on('hello', (h) => { handlers.hello(h); handlers.status('live', 'live'); });
  on('frame', handlers.frame);
  on('state', handlers.state);
  on('log', handlers.log);
  on('end', (e) => {
    ended = true;
    events.close();
    handlers.end(e);
    handlers.status('ended', 'run ended');
  });
  events.onerror = () => {
    if (!ended) handlers.status('reconnecting', 'reconnecting');
  };
  handlers.status('connecting', 'connecting');
  return { close: () => events.close(), get ended() { return ended; } };
}
