// The shared worker that holds one event stream for every tab of this
// browser that shows the same run (same token): the browser's few
// connections per host stay free for the controls, and the run counts one
// viewer however many tabs are open.  A tab posts {kind: 'open', token}
// and gets the stream's messages (stream_source.js); {kind: 'close'} when
// it goes; {kind: 'drop'} drops the connection as a network failure would.
import { StreamSource } from '/app/stream_source.js';

const runs = new Map(); // token -> { source, ports: Set }

function leave(port) {
  for (const [token, run] of runs) {
    if (!run.ports.delete(port)) continue;
    if (run.ports.size === 0) {
      run.source.stop();
      runs.delete(token);
    }
  }
}

self.onconnect = (e) => {
  const port = e.ports[0];
  port.onmessage = ({ data }) => {
    if (data.kind === 'open') {
      let run = runs.get(data.token);
      // A run whose stream is over is not taken up by a new tab: the new
      // tab gets a stream of its own (a new run on the same port).
      if (run && run.source.over && !run.source.ended) run = undefined;
      if (!run) {
        const ports = new Set();
        const source = new StreamSource(data.token, (message) => {
          for (const p of ports) p.postMessage(message);
        });
        run = { source, ports };
        runs.set(data.token, run);
        source.start();
      }
      run.ports.add(port);
      for (const message of run.source.replay()) port.postMessage(message);
    } else if (data.kind === 'close') {
      leave(port);
    } else if (data.kind === 'drop') {
      for (const run of runs.values()) if (run.ports.has(port)) run.source.drop();
    }
  };
  port.start();
};
