// One connection to the runner's event stream, read with fetch (so that
// the token travels in a header and every refusal can be told apart) and
// kept going: a dropped stream is taken up again, a refusal for too many
// viewers is retried when the server says, and the end is final.  Used by
// the shared worker (one stream for all tabs of a browser) and, where
// there are no shared workers, by a page itself.
//
// It keeps what a subscriber that joins later needs to start complete:
// the hello (with the track and the marks brought up to the newest frame), the newest
// state, track ahead, passes and frame, and the recent log entries.

const LOG_KEPT = 200;
const TRACK_KEPT = 16384;   // as the server: when full, every second point goes
const MARKS_KEPT = 400;     // as the server
const RETRY_MS = 1000;      // after a dropped stream
// The server sends at least a comment every second, also while the run is
// paused; this long without a byte (or without an answer to the request)
// and the stream is taken as stalled: said so, and connected anew.
export const STALL_MS = 2000;
const WATCH_MS = 200;       // how often the silence is looked at

export class StreamSource {
  // emit(message): {kind: 'event', name, data} or {kind: 'status', status, text}
  constructor(token, emit) {
    this.token = token;
    this.emit = emit;
    this.hello = null;
    this.track = [];
    this.marks = [];
    this.trackColumns = null;
    this.state = null;
    this.frame = null;
    this.future = null;      // the newest track ahead
    this.passes = null;      // the newest passes over the observer
    this.logs = [];
    this.status = { kind: 'status', status: 'connecting', text: 'connecting' };
    this.over = false;
    this.ended = null;
    this.abort = null;
    this.timer = null;
    this.heard = 0;          // performance.now() of the last byte (or of the request)
    this.lastByte = null;    // performance.now() of the last byte of any connection
    this.waiting = false;    // a request is out or its stream is being read
    this.watch = null;
    this.stalled = false;    // the last connection went silent
  }

  start() {
    this.connect();
    this.watch = setInterval(() => this.checkSilence(), WATCH_MS);
  }

  // Ends the stream for good (no subscriber left).
  stop() {
    this.over = true;
    clearTimeout(this.timer);
    clearInterval(this.watch);
    this.abort?.abort();
  }

  // A connection silent for STALL_MS, waiting for its answer or in the
  // stream, is dropped: the stream says it is stalled and connects anew
  // (a run stopped by its terminal, a machine that slept, a lost network).
  checkSilence() {
    if (this.over || !this.waiting || this.abort.signal.aborted) return;
    if (performance.now() - this.heard < STALL_MS) return;
    this.stalled = true;
    this.abort.abort(new Error('stalled'));
  }

  // Drops the present connection as a network failure would (tests).
  drop() { this.abort?.abort(new Error('dropped')); }

  // What a subscriber joining now is sent, in order.
  replay() {
    const out = [this.status];
    if (this.hello) out.push({ kind: 'event', name: 'hello', data: { ...this.hello, track: this.track.slice(), marks: this.marks.slice() } });
    if (this.state) out.push({ kind: 'event', name: 'state', data: this.state });
    if (this.future) out.push({ kind: 'event', name: 'future', data: this.future });
    if (this.passes) out.push({ kind: 'event', name: 'passes', data: this.passes });
    for (const entry of this.logs) out.push({ kind: 'event', name: 'log', data: entry });
    if (this.frame) out.push({ kind: 'event', name: 'frame', data: this.frame });
    if (this.ended) out.push({ kind: 'event', name: 'end', data: this.ended });
    return out;
  }

  setStatus(status, text) {
    this.status = { kind: 'status', status, text };
    this.emit(this.status);
  }

  retry(ms, status, text) {
    this.setStatus(status, text);
    if (!this.over) this.timer = setTimeout(() => this.connect(), ms);
  }

  async connect() {
    if (this.over) return;
    const abort = new AbortController();
    this.abort = abort;
    this.heard = performance.now();
    this.waiting = true;
    let response;
    try {
      response = await fetch('/events', { headers: { 'X-Tavri-Token': this.token }, cache: 'no-store', signal: abort.signal });
    } catch {
      this.waiting = false;
      return this.lost('the runner is not reachable; trying again');
    }
    this.waiting = false;
    this.stalled = false; // the runner answers again
    this.heard = this.lastByte = performance.now();
    if (response.status === 503) {
      const text = (await response.text()).trim();
      const after = Math.max(1, Number(response.headers.get('Retry-After')) || 1);
      return this.retry(after * 1000, 'busy', `${text}; trying again every ${after} s (close another viewer to take its place)`);
    }
    if (response.status === 410) {
      this.over = true;
      return this.setStatus('ended', 'the run has ended');
    }
    if (response.status !== 200) {
      this.over = true;
      return this.setStatus('refused', (await response.text()).trim() || `refused (${response.status})`);
    }
    this.stream = response.headers.get('X-Tavri-Stream') ?? '';
    try {
      this.waiting = true;
      await this.read(response.body.getReader());
    } catch { /* dropped: taken up again below */ }
    this.waiting = false;
    if (!this.over) this.lost('the stream was lost; reconnecting');
  }

  // The connection is gone or was dropped: tried again, after a pause
  // unless it went silent (then the silence was the pause).
  lost(text) {
    if (this.stalled) {
      const seconds = ((performance.now() - (this.lastByte ?? this.heard)) / 1000).toFixed(0);
      return this.retry(0, 'stalled', `no word from the runner for ${seconds} s: the picture is not live; reconnecting`);
    }
    return this.retry(RETRY_MS, 'reconnecting', text);
  }

  // Server-sent events: "event: NAME\ndata: JSON\n\n"; comments start with ':'.
  async read(reader) {
    const decoder = new TextDecoder();
    let buffer = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      this.heard = this.lastByte = performance.now();
      buffer += decoder.decode(value, { stream: true });
      let cut;
      while ((cut = buffer.indexOf('\n\n')) >= 0) {
        const block = buffer.slice(0, cut);
        buffer = buffer.slice(cut + 2);
        let name = 'message', data = '';
        for (const line of block.split('\n')) {
          if (line.startsWith('event: ')) name = line.slice(7);
          else if (line.startsWith('data: ')) data += line.slice(6);
        }
        if (data) this.take(name, JSON.parse(data));
      }
    }
  }

  take(name, data) {
    if (name === 'hello') {
      // A hello (also after a reconnect) carries the whole track so far;
      // the pages' controls name the stream it came on.
      data.stream = this.stream;
      this.hello = data;
      this.track = data.track.slice();
      this.marks = (data.marks ?? []).slice();
      const columns = data.track_columns ?? [];
      this.trackColumns = columns.map((c) => data.columns.indexOf(c));
      this.logs = []; // the server sends the entries it keeps again
      this.future = this.passes = null; // and the track ahead and passes after the hello
      this.stalled = false;
      this.setStatus('live', 'live');
    } else if (name === 'frame') {
      this.frame = data;
      if ((data.kind === 'fresh' || data.kind === 'stale') && this.trackColumns?.length === 2) {
        const [la, lo] = this.trackColumns;
        this.track.push([Number(data.values[la]), Number(data.values[lo])]);
        if (this.track.length > TRACK_KEPT) this.track = this.track.filter((_, i) => i % 2 === 0);
      }
    } else if (name === 'marks') {
      this.marks.push(...data.marks);
      if (this.marks.length > MARKS_KEPT) this.marks.splice(0, this.marks.length - MARKS_KEPT);
    } else if (name === 'state') {
      this.state = data;
    } else if (name === 'future') {
      this.future = data;
    } else if (name === 'passes') {
      this.passes = data;
    } else if (name === 'log') {
      this.logs.push(data);
      if (this.logs.length > LOG_KEPT) this.logs.shift();
    } else if (name === 'end') {
      this.ended = data;
      this.over = true;
    }
    this.emit({ kind: 'event', name, data });
    if (name === 'end') {
      this.setStatus('ended', 'the run has ended');
      this.abort?.abort();
    }
  }
}
