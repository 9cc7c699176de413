// The panel: clock, lamp, counts, every node field of the latest frame as
// the exact text of the frames CSV, the host log, and the controls.

const LOG_SHOWN = 40;

export class Panel {
  constructor(columns, rules) {
    this.columns = columns;
    this.rules = rules;
    this.cells = new Map();
    const body = document.querySelector('#values tbody');
    body.replaceChildren();
    let node = null;
    for (const name of columns) {
      const [n, field] = name.split('.');
      if (n !== node) {
        node = n;
        const head = document.createElement('tr');
        const th = document.createElement('th');
        th.colSpan = 2;
        const fields = rules.nodes.get(n)?.fields ?? {};
        th.textContent = n;
        th.title = Object.entries(fields).map(([f, d]) => `${f}: ${d.quantity}${d.unit ? ` (${d.unit})` : ''}`).join('\n');
        head.append(th);
        body.append(head);
      }
      const tr = document.createElement('tr');
      const f = document.createElement('td');
      f.className = 'field';
      f.textContent = field;
      const v = document.createElement('td');
      v.className = 'value';
      v.dataset.column = name;
      v.textContent = '—';
      tr.append(f, v);
      body.append(tr);
      this.cells.set(name, v);
    }
    this.out = (id) => document.getElementById(id);
  }

  showFrame(f, lampState) {
    this.out('frame').textContent = String(f.frame);
    this.out('host-time').textContent = f.time;
    this.out('utc').textContent = f.utc;
    f.values.forEach((text, i) => { this.cells.get(this.columns[i]).textContent = text; });
    for (const k of ['fresh', 'stale', 'rejected', 'samples', 'warnings']) this.out(`count-${k}`).textContent = String(f.counts[k]);
    const lamp = this.out('lamp');
    if (lampState) {
      lamp.dataset.state = lampState.state;
      lamp.style.background = lampState.colour;
      lamp.style.boxShadow = `0 0 12px 2px ${lampState.colour}88`;
      this.out('lamp-text').textContent = `${lampState.state}${f.kind === 'rejected' ? ' (sample rejected)' : ''}`;
    }
  }

  addLog(entry) {
    const list = this.out('log');
    const li = document.createElement('li');
    li.className = entry.level;
    const at = document.createElement('span');
    at.className = 'at';
    at.textContent = entry.frame < 0 ? 'load  ' : `#${entry.frame}  `;
    li.append(at, document.createTextNode(entry.text.replace(/\s+$/, '')));
    list.append(li);
    while (list.children.length > LOG_SHOWN) list.firstChild.remove();
    list.parentElement.scrollTop = list.parentElement.scrollHeight;
  }

  showState(state) {
    this.out('pause').hidden = state.paused;
    this.out('resume').hidden = !state.paused;
    this.out('speed-state').textContent = `${state.paused ? 'paused · ' : ''}${state.speed === 0 ? 'max speed' : `${state.speed}×`}`;
    for (const b of document.querySelectorAll('#speeds button')) b.classList.toggle('on', Number(b.dataset.speed) === state.speed);
  }

  showError(text) {
    const e = this.out('control-error');
    e.textContent = text;
    e.hidden = !text;
  }
}
